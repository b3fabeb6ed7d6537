// The channel set without drawing: the turn of the title and playback channels, the title
// picture, captured frames into their cameras, camera blobs, flags and the catalogue build.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "lib/pictures/image_helpers.h"
#include "lib/dayfiles/qd20_reader.h"
#include "temp_dir.h"
#include "tests/channels/jpeg_file_maker.h"
#include "tests/dayfiles/recording_maker.h"

using kova_test::TempDir;

namespace {

using Frame = std::vector<uint8_t>;

// Copies the camera's current picture into a new kFrameBytes buffer, so that tests can compare
// whole frames with ==.
Frame FrameOf(const CCamera& camera) {
    Frame f(CCamera::kFrameBytes);
    camera.CopyFrame(f.data());
    return f;
}

// Fills the frame pixel by pixel with the bytes blue, green, red. Cameras hold their pictures in
// this order.
Frame Uniform(uint8_t blue, uint8_t green, uint8_t red) {
    Frame f(CCamera::kFrameBytes);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = blue;
        f[i + 1] = green;
        f[i + 2] = red;
    }
    return f;
}

// Every pixel within 2 of blue, green, red.
bool NearlyUniform(const Frame& f, int blue, int green, int red) {
    for (size_t i = 0; i < f.size(); i += 3)
        if (std::abs(f[i] - blue) > 2 || std::abs(f[i + 1] - green) > 2 || std::abs(f[i + 2] - red) > 2) return false;
    return true;
}

class ChannelBankTest : public ::testing::Test {
protected:
    // g_nChannels is a global that several tests set. Saving it here and restoring it in TearDown
    // keeps one test's channel count from leaking into the next.
    void SetUp() override { saved_ = g_nChannels; }
    void TearDown() override { g_nChannels = saved_; }

    int saved_ = 0;
    TempDir dir_;
};

TEST_F(ChannelBankTest, CamerasAreNamedByIndex) {
    CChannelBank bank(nullptr);
    EXPECT_EQ(bank.GetCamera(0)->GetName(), "CH1");
    EXPECT_EQ(bank.GetCamera(15)->GetName(), "CH16");
    EXPECT_EQ(bank.GetCamera(16)->GetName(), "LOGO");
    EXPECT_EQ(bank.GetCamera(17)->GetName(), "PLAYBACK");
    EXPECT_EQ(bank.GetCamera(18), nullptr);
    EXPECT_EQ(bank.GetCamera(-1), nullptr);
}

// With 16 capture channels, one turn is 18 ticks. The title channel gets tick 16 of each turn (16,
// 34, 52, 70), and the playback channel advances by its step of 5 once per turn. Its position goes
// 5, then 10, then wraps to 0, then 5.
TEST_F(ChannelBankTest, TitleAndPlaybackChannelsTakeTheirTurnEveryEighteenTicks) {
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    const std::string title = dir_.file("title.jpg");
    ASSERT_TRUE(kova_test::WriteUniformJpeg(title, 320, 240, 3, 200, 100, 50));
    ASSERT_TRUE(bank.LoadTitlePicture(title));
    const std::string recording = dir_.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    ASSERT_TRUE(bank.OpenPlayback(recording));
    bank.GetPlayback().SetStep(5);
    bank.EnableChannel(bank.TitleChannel(), 1);
    bank.EnableChannel(bank.PlaybackChannel(), 1);
    ASSERT_EQ(bank.TitleChannel(), 16);
    ASSERT_EQ(bank.PlaybackChannel(), 17);

    std::vector<int> drawnAt, positions;
    for (int tick = 0; tick < 18 * 4; ++tick) {
        if (bank.AdvanceRotation(1000 + tick) == 16) drawnAt.push_back(tick);
        if (tick % 18 == 17) positions.push_back(bank.GetPlayback().GetPosition());
    }
    EXPECT_EQ(drawnAt, (std::vector<int>{16, 34, 52, 70}));
    EXPECT_EQ(positions, (std::vector<int>{5, 10, 0, 5}));
    // The JPEG was written with 200 first, and it comes back as the last byte of each pixel. So
    // the title camera holds the picture in blue, green, red order.
    EXPECT_TRUE(NearlyUniform(FrameOf(*bank.GetCamera(16)), 50, 100, 200));

    // The playback camera holds the picture of the frame read last (frame 5).
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(recording), 1);
    Frame rgb(CCamera::kFrameBytes), dib(CCamera::kFrameBytes);
    ASSERT_EQ(reader.ReadFrame(5, nullptr, rgb.data()), 1);
    RgbToDib24(320, 240, rgb.data(), dib.data());
    EXPECT_TRUE(FrameOf(*bank.GetCamera(17)) == dib);
}

// Four capture channels plus the title and playback channels make a six-tick turn. The title
// channel, numbered 4 here, is drawn at ticks 4, 10 and 16.
TEST_F(ChannelBankTest, WithFewerCaptureChannelsTheTurnIsShorter) {
    g_nChannels = 4;
    CChannelBank bank(nullptr);
    bank.EnableChannel(4, 1);
    EXPECT_EQ(bank.TitleChannel(), 4);
    EXPECT_EQ(bank.PlaybackChannel(), 5);
    std::vector<int> drawnAt;
    for (int tick = 0; tick < 18; ++tick)
        if (bank.AdvanceRotation(tick) == 4) drawnAt.push_back(tick);
    EXPECT_EQ(drawnAt, (std::vector<int>{4, 10, 16}));
}

// Neither channel is enabled, so across two full turns no tick draws anything (-1). The title
// frame keeps its bytes and playback stays at position 0.
TEST_F(ChannelBankTest, DisabledTitleAndPlaybackChannelsAreLeftAlone) {
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    const std::string title = dir_.file("title.jpg");
    ASSERT_TRUE(kova_test::WriteUniformJpeg(title, 320, 240, 3, 10, 20, 30));
    ASSERT_TRUE(bank.LoadTitlePicture(title));
    const std::string recording = dir_.file("play.QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, 12, 6));
    ASSERT_TRUE(bank.OpenPlayback(recording));
    const Frame logo = FrameOf(*bank.GetCamera(16));
    for (int tick = 0; tick < 36; ++tick) EXPECT_EQ(bank.AdvanceRotation(tick), -1);
    EXPECT_TRUE(FrameOf(*bank.GetCamera(16)) == logo);
    EXPECT_EQ(bank.GetPlayback().GetPosition(), 0);
}

TEST_F(ChannelBankTest, WithoutATitlePictureTheTitleCameraKeepsItsOwnFrame) {
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    struct Case {
        const char* name;
        int width, height, components;
        bool write;
    };
    // Each case is a picture the title loader must refuse: no file, a size other than 320x240, or
    // one grey component. The check on ReadJpegPictureFile shows that the reader itself gives back
    // nothing for these files.
    const Case cases[] = {
        {"missing file", 320, 240, 3, false},
        {"other size", 96, 54, 3, true},
        {"grey picture", 320, 240, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(std::string(c.name) + ".jpg");
        if (c.write) {
            ASSERT_TRUE(kova_test::WriteUniformJpeg(path, c.width, c.height, c.components, 90, 90, 90));
        }
        EXPECT_FALSE(bank.LoadTitlePicture(path));
        EXPECT_FALSE(bank.HasTitlePicture());
        EXPECT_TRUE(ReadJpegPictureFile(path, 320, 240).empty());
    }
    // A JPEG cut to half its length must also be refused.
    const std::string damaged = dir_.file("damaged.jpg");
    ASSERT_TRUE(kova_test::WriteUniformJpeg(damaged, 320, 240, 3, 1, 2, 3));
    std::string bytes = kova_test::ReadWholeFile(damaged);
    ASSERT_TRUE(kova_test::WriteWholeFile(damaged, bytes.substr(0, bytes.size() / 2)));
    EXPECT_FALSE(bank.LoadTitlePicture(damaged));

    // Once enabled, the title channel still gets its single turn in 18 ticks. Without a title
    // picture, that turn leaves the camera's own frame as it was.
    bank.EnableChannel(16, 1);
    const Frame own = FrameOf(*bank.GetCamera(16));
    int drawn = 0;
    for (int tick = 0; tick < 18; ++tick)
        if (bank.AdvanceRotation(tick) == 16) ++drawn;
    EXPECT_EQ(drawn, 1);
    EXPECT_TRUE(FrameOf(*bank.GetCamera(16)) == own);
}

TEST_F(ChannelBankTest, CapturedFramesGoToTheirCameraOnly) {
    struct Case {
        int channel;
        bool taken;
    };
    // Only capture channels 0 to 15 take frames. The title channel (16), the playback channel (17)
    // and indices out of range are ignored.
    const Case cases[] = {{0, true}, {15, true}, {16, false}, {17, false}, {-1, false}, {99, false}};
    g_nChannels = 16;
    CChannelBank bank(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "channel " << c.channel);
        // A blue byte of channel + 2 gives each case a picture that differs from every earlier
        // one, so a stray write would show.
        const Frame picture = Uniform(static_cast<uint8_t>(c.channel + 2), 2, 3);
        std::vector<Frame> before;
        // All 18 frames are snapshotted first. The check then proves that only the addressed
        // camera changed.
        for (int i = 0; i < CChannelBank::kCameras; ++i) before.push_back(FrameOf(*bank.GetCamera(i)));
        bank.DeliverCameraFrame(c.channel, picture.data());
        for (int i = 0; i < CChannelBank::kCameras; ++i) {
            const bool expectNew = c.taken && i == c.channel;
            EXPECT_TRUE(FrameOf(*bank.GetCamera(i)) == (expectNew ? picture : before[static_cast<size_t>(i)])) << i;
        }
    }
}

TEST_F(ChannelBankTest, FlagsReturnTheirOldValues) {
    CChannelBank bank(nullptr);
    EXPECT_EQ(bank.CountEnabledChannels(), 0);
    // Both setters return the old flag, so the second enable of channel 3 returns 1. Out-of-range
    // channels (18, -1) return 0. Channels 3 and 17 make the enabled count 2.
    EXPECT_EQ(bank.EnableChannel(3, 1), 0);
    EXPECT_EQ(bank.EnableChannel(3, 1), 1);
    EXPECT_EQ(bank.EnableChannel(17, 1), 0);
    EXPECT_EQ(bank.CountEnabledChannels(), 2);
    EXPECT_EQ(bank.SetChannelShown(3, 1), 0);
    EXPECT_EQ(bank.SetChannelShown(3, 0), 1);
    EXPECT_EQ(bank.EnableChannel(18, 1), 0);
    EXPECT_EQ(bank.SetChannelShown(-1, 1), 0);
}

TEST_F(ChannelBankTest, CameraBlobsRoundTripAndADamagedRunChangesNothing) {
    CChannelBank source(nullptr);
    for (int i : {0, 5, 16}) {
        source.EnableChannel(i, 1);
        source.SetChannelShown(i, 1);
        source.GetCamera(i)->SetName("Cam " + std::to_string(i));
    }
    std::vector<uint8_t> blob(1 << 20);
    const int bytes = source.SaveCameras(blob.data(), blob.size());
    ASSERT_GT(bytes, 0);
    // A buffer one byte short makes Save write nothing and return 0.
    EXPECT_EQ(source.SaveCameras(blob.data(), static_cast<size_t>(bytes) - 1), 0);

    CChannelBank target(nullptr);
    target.GetCamera(5)->SetName("kept");
    // Cuts include an empty input (0 bytes). Each truncated load must return 0 and leave the
    // target untouched: no channel enabled and camera 5 still named "kept".
    for (size_t cut : {size_t{0}, size_t{4}, static_cast<size_t>(bytes) / 2, static_cast<size_t>(bytes) - 1}) {
        SCOPED_TRACE(cut);
        EXPECT_EQ(target.LoadCameras(blob.data(), cut), 0);
        EXPECT_EQ(target.CountEnabledChannels(), 0);
        EXPECT_EQ(target.GetCamera(5)->GetName(), "kept");
    }
    // The buffer is 1 MiB, but the load reports exactly the bytes that Save wrote, so it consumes
    // only its own data.
    EXPECT_EQ(target.LoadCameras(blob.data(), blob.size()), bytes);
    EXPECT_EQ(target.CountEnabledChannels(), 3);
    EXPECT_EQ(target.GetCamera(5)->GetName(), "Cam 5");
    EXPECT_EQ(target.GetCamera(16)->IsShown(), 1);
}

TEST_F(ChannelBankTest, RecordingListCoversTheCaptureCamerasFolders) {
    TempDir a, b, c;
    ASSERT_TRUE(kova_test::WriteWholeFile(a.file("0101.QDR"), "x"));
    ASSERT_TRUE(kova_test::WriteWholeFile(b.file("0102.QDR"), "x"));
    ASSERT_TRUE(kova_test::WriteWholeFile(c.file("0103.QDR"), "x"));
    CChannelBank bank(nullptr);
    auto useFolders = [&](int camera, std::vector<std::string> folders) {
        RecorderSettings s = bank.GetCamera(camera)->GetRecorder().GetSettings();
        s.folders = std::move(folders);
        ASSERT_TRUE(bank.GetCamera(camera)->GetRecorder().SetSettings(s));
    };
    useFolders(0, {a.path(), b.path()});
    useFolders(1, {a.path()});
    useFolders(4, {c.path()});

    // Only cameras below g_nChannels add their folders. With 0 there is no entry. With 4, cameras
    // 0 and 1 give a and b, and a, which both use, appears once. A second build adds no
    // duplicates.
    g_nChannels = 0;
    bank.BuildRecordingList();
    EXPECT_EQ(bank.GetRecordingList().Count(), 0u);
    g_nChannels = 4;
    bank.BuildRecordingList();
    bank.BuildRecordingList();
    EXPECT_EQ(bank.GetRecordingList().Entries(), (std::vector<std::string>{a.file("0101.QDR"), b.file("0102.QDR")}));
    // Camera 4's folder c is included only once g_nChannels reaches 6, giving three entries.
    g_nChannels = 6;
    bank.BuildRecordingList();
    EXPECT_EQ(bank.GetRecordingList().Count(), 3u);
}

}  // namespace
