// The setup screens switch a channel's web view on the UI thread while the connection threads
// ask, for every request, whether the channel is served: each answer is the flag before or
// after a switch, and channels nobody switches keep theirs.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "lib/models/user_list.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "server/net/remote_video_source.h"
#include "server/net/web_view_flags.h"

TEST(WebViewFlagsConcurrencyTest, ServedChannelsFollowTheFlagsWhileTheyAreSwitched) {
    const int saved = g_nChannels;
    g_nChannels = 4;
    CChannelBank bank(nullptr);
    for (int i = 0; i < 18; ++i) bank.EnableChannel(i, 1);
    CUserList users;
    CWebViewFlags web;
    web.fill(1);
    web[2] = 0;
    CRemoteVideoSource source(bank, users, web);

    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 3; ++r)
        readers.emplace_back([&] {
            while (!stop) {
                (void)source.IsServed(1);  // switched meanwhile: either answer is right
                if (!source.IsServed(0) || source.IsServed(2)) ++wrong;
            }
        });
    for (int n = 0; n < 1000; ++n) web[1] = n & 1;
    stop = true;
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(wrong.load(), 0);
    // The last write of each flag holds.
    web.fill(1);
    web[1] = 0;
    EXPECT_FALSE(source.IsServed(1));
    EXPECT_TRUE(source.IsServed(2));
    g_nChannels = saved;
}
