/*
 * Builds the world for each network test. SetUp swaps the global channel count for the fixture's
 * own and builds the bank and both sources over one user list. TearDown ends the remote server
 * before restoring the count. StartRemote replaces any server already running.
 */
#include "net_server_fixture.h"

#include "server/channels/channel_count.h"

namespace kova_test {

void NetServerTest::SetUp() {
    savedChannels_ = g_nChannels;
    g_nChannels = channels_;
    bank_ = std::make_unique<CChannelBank>(nullptr);
    // Every camera is flagged for web viewers.
    web_.fill(1);
    video_ = std::make_unique<CRemoteVideoSource>(*bank_, users_, web_);
    settings_ = std::make_unique<CRemoteSettingsSource>(*bank_, users_);
}

void NetServerTest::TearDown() {
    remote_.reset();
    g_nChannels = savedChannels_;
}

void NetServerTest::StartRemote(RemoteServerOptions options, bool withSettings) {
    remote_.reset();
    options.videoPort = options.audioPort = options.settingsPort = 0;
    remote_ = std::make_unique<CRemoteServer>(options);
    ASSERT_TRUE(remote_->Start(video_.get(), withSettings ? settings_.get() : nullptr));
}

}  // namespace kova_test
