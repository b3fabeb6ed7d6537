#pragma once
// What the network servers serve, built the same way for each of their tests: a channel set
// of a chosen number of cameras without capture devices (the channel count comes back at the
// end), a user list, every camera shown to web viewers, the video and settings sources over
// them, and the remote server on ports the system picks.
#include <gtest/gtest.h>

#include <memory>

#include "lib/models/user_list.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"
#include "server/net/web_view_flags.h"

namespace kova_test {

class NetServerTest : public ::testing::Test {
protected:
    explicit NetServerTest(int channels) : channels_(channels) {}

    void SetUp() override;
    // The remote server ends before the world it serves; a fixture that adds servers of its
    // own ends them first.
    void TearDown() override;

    // Starts the remote server with `options`, every port it serves on one the system picks;
    // the settings and sound ports only `withSettings`.
    void StartRemote(RemoteServerOptions options, bool withSettings = true);

    const int channels_;
    int savedChannels_ = 0;
    std::unique_ptr<CChannelBank> bank_;
    CUserList users_;
    CWebViewFlags web_;
    std::unique_ptr<CRemoteVideoSource> video_;
    std::unique_ptr<CRemoteSettingsSource> settings_;
    std::unique_ptr<CRemoteServer> remote_;
};

}  // namespace kova_test
