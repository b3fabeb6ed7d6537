// Threads drawing into the live display: eight capture threads advance the auto-cycle once per
// interval, and the whole channel set draws sixteen capture channels while the settings,
// layout and playback change.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "server/display/dvr_system.h"
#include "temp_dir.h"
#include "tests/channels/capture_load.h"
#include "tests/dayfiles/recording_maker.h"
#include "tests/display/display_fixture.h"

using display_test::EnableAndShow;

namespace {

TEST(LiveDisplayConcurrencyTest, EightDrawingThreadsAdvanceTheCycleOncePerInterval) {
    display_test::ChannelCount channels(16);
    CChannelBank bank(nullptr);
    plat::BackBuffer buffer;
    CLiveDisplay display(bank, buffer);
    EnableAndShow(bank, 0, 15);
    display.SetMode(6);
    display.AssignChannels(0);
    display.SetAutoCycleInterval(5);
    display.SetAutoCycle(1);

    // Ticks run from the last cycle step to 54.5 s later, 10 ms per draw, shared by all
    // threads: ten steps are due (at 5, 10, ... 50 s), the eleventh only at 55 s. The threads
    // draw channels 8 to 15, which the four cells show only now and then.
    const int base = display.GetLastAutoCycleTick();
    std::atomic<int> next{base};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            CCamera& camera = *bank.GetCamera(8 + t);
            for (int tick = next.fetch_add(10); tick - base <= 54500; tick = next.fetch_add(10))
                display.DrawChannel(camera, 8 + t, tick);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(display.GetCellChannel(0), 10);
    EXPECT_EQ(display.GetCellChannel(3), 13);
}

TEST(LiveDisplayConcurrencyTest, TheCycleWaitsForFramesOfEnabledCameras) {
    display_test::ChannelCount channels(16);
    CChannelBank bank(nullptr);
    plat::BackBuffer buffer;
    CLiveDisplay display(bank, buffer);
    EnableAndShow(bank, 0, 3);
    display.AssignChannels(0);
    display.SetAutoCycleInterval(5);
    display.SetAutoCycle(1);
    const int base = display.GetLastAutoCycleTick();
    display.DrawChannel(*bank.GetCamera(9), 9, base + 6000);  // disabled: no step
    EXPECT_EQ(display.GetCellChannel(0), 0);
    display.DrawChannel(*bank.GetCamera(3), 3, base + 4999);
    EXPECT_EQ(display.GetCellChannel(0), 0);
    display.DrawChannel(*bank.GetCamera(3), 3, base + 5000);
    EXPECT_EQ(display.GetCellChannel(0), 1);
    display.DrawChannel(*bank.GetCamera(3), 3, base + 9000);
    EXPECT_EQ(display.GetCellChannel(0), 1);
    // A tick older than the last step (a thread that waited for the lock) steps nothing.
    display.DrawChannel(*bank.GetCamera(3), 3, base - 1);
    EXPECT_EQ(display.GetCellChannel(0), 1);
    display.DrawChannel(*bank.GetCamera(3), 3, base + 10000);
    EXPECT_EQ(display.GetCellChannel(0), 2);
}

TEST(DvrSystemConcurrencyTest, SixteenCamerasDrawnWhileSettingsLayoutAndPlaybackChange) {
    const int saved = g_nChannels;
    kova_test::TempDir dir;
    const std::string recording = dir.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    {
        plat::BackBuffer buffer;
        CDvrSystem system(nullptr, buffer);
        system.SetDisplayOrigin(12, 11);
        CLiveDisplay& display = system.GetLiveDisplay();
        display.SetAutoCycleInterval(0);
        kova_test::ChannelSetUnderLoad set{
            system,
            system,
            [&](uint8_t* data, size_t capacity) { return system.Save(data, capacity); },
            [&](const uint8_t* data, size_t size) { return system.Load(data, size); },
            [&](int tick) { system.RefreshNextSlot(tick); },
            [&](int round) {
                system.SetLayoutMode(round % 8);
                display.AssignChannels(round % 16);
                display.ResetCellChannels();
                display.SetAutoCycle(round % 3 == 0);
                system.OnMouseEvent(CDvrSystem::kMouseMove, 12 + (round * 37) % 640, 11 + (round * 53) % 480);
                system.OnMouseEvent(CDvrSystem::kLeftButtonDown, 100, 100);
                system.OnMouseEvent(CDvrSystem::kLeftButtonUp, 100, 100);
                std::lock_guard<std::mutex> l(buffer.lock());
                buffer.TakeDirtyLocked();
            },
        };
        kova_test::RunCaptureLoad(set, recording, 20, 20);
    }
    g_nChannels = saved;
}

}  // namespace
