// Sixteen capture channels delivering into the cameras' alarm threads while the settings are
// loaded and saved, playback opens and closes and the title and playback turn runs.
#include <gtest/gtest.h>

#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "temp_dir.h"
#include "tests/channels/capture_load.h"
#include "tests/dayfiles/recording_maker.h"

namespace {

TEST(ChannelBankConcurrencyTest, SixteenCamerasWhileSettingsAndPlaybackChange) {
    const int saved = g_nChannels;
    kova_test::TempDir dir;
    const std::string recording = dir.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    {
        CChannelBank bank(nullptr);
        std::vector<uint8_t> initial[CChannelBank::kCameras];
        for (int i = 0; i < 16; ++i) {
            initial[i].resize(CCamera::kFrameBytes);
            bank.GetCamera(i)->CopyFrame(initial[i].data());
        }
        kova_test::ChannelSetUnderLoad set{
            bank,
            bank,
            [&](uint8_t* data, size_t capacity) { return bank.SaveCameras(data, capacity); },
            [&](const uint8_t* data, size_t size) { return bank.LoadCameras(data, size); },
            [&](int tick) { bank.AdvanceRotation(tick); },
            {},
        };
        kova_test::RunCaptureLoad(set, recording, 20, 20);

        // Every capture camera holds a captured picture now, not its first grey.
        std::vector<uint8_t> frame(CCamera::kFrameBytes);
        for (int i = 0; i < 16; ++i) {
            bank.GetCamera(i)->CopyFrame(frame.data());
            EXPECT_FALSE(frame == initial[i]) << i;
        }
    }
    g_nChannels = saved;
}

}  // namespace
