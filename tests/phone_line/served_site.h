#pragma once
// A server's modem side for tests over the telephone line: two cameras (the first with a
// picture, the second disabled), a viewer and an administrator account, and the modem link
// answering on "Line A" with its tick running on a thread of its own, as the core runs it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "lib/models/user_list.h"
#include "line_timings.h"
#include "platform/base/systime.h"
#include "server/net/web_view_flags.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/modem/modem_remote_link.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"

namespace kova_test {

class ServedSite {
public:
    static constexpr int kCameras = 2;

    ServedSite() {
        savedChannels_ = g_nChannels;
        g_nChannels = kCameras;
        bank.EnableChannel(0, 1);
        bank.EnableChannel(1, 0);
        std::vector<uint8_t> frame(CCamera::kFrameBytes);
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint8_t>((i / 960) * 3 + (i % 7));
        bank.DeliverCameraFrame(0, frame.data());
        bank.GetCamera(0)->SetName("GATE");
        users.AddUser("viewer", "see", UserAccount::kRemoteView);
        users.AddUser("admin", "set", UserAccount::kRemoteView | UserAccount::kRemoteSetup);
        web.fill(1);
        opened = link.Open("Line A", CModemRemoteLink::Services{&bank, &users, &video, &settings, g_nChannels});
        ticking_ = std::thread([this] {
            for (int tick = 0; !stop_; tick += 20) {
                link.Tick(tick);
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~ServedSite() {
        stop_ = true;
        ticking_.join();
        link.Close();
        g_nChannels = savedChannels_;
    }
    ServedSite(const ServedSite&) = delete;
    ServedSite& operator=(const ServedSite&) = delete;

    CChannelBank bank{nullptr};
    CUserList users;
    CWebViewFlags web;
    CRemoteVideoSource video{bank, users, web};
    CRemoteSettingsSource settings{bank, users};
    CModemRemoteLink link{LineTimings()};
    bool opened = false;

private:
    int savedChannels_ = 0;
    std::atomic<bool> stop_{false};
    std::thread ticking_;
};

}  // namespace kova_test
