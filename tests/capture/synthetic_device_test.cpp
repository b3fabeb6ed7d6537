/*
 * Tests the synthetic camera's pictures and the synthetic capture device's threads. ChangedBlocks
 * imitates a block coder over 320×240 three-byte pixels (960 bytes a row, 40×30 blocks of 8×8), so
 * scenes can be judged by how many blocks a coder would resend. FindTime picks moments with or
 * without the passer-by, and FrameAt draws a frame either whole with Render or as the next frame
 * of a running camera, so both paths meet the same checks. The device tests set the
 * KOVA_SYNTHETIC_FPS and KOVA_SYNTHETIC_DEVICES variables, start and stop devices, and check the
 * callbacks.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/base/event.h"
#include "platform/capture/synthetic_camera.h"
#include "platform/capture/synthetic_device.h"
#include "platform/capture/synthetic_scenes.h"

namespace {

using Frame = std::vector<uint8_t>;

// Blocks whose luma differs from `reference` by a total of 256 or more (the block coder's
// change test); changed blocks are taken into the reference, as the coder does.
int ChangedBlocks(const Frame& frame, std::vector<int>& reference) {
    int changed = 0;
    for (int block = 0; block < 1200; ++block) {
        const int bx = block % 40, by = block / 40;
        int luma[64], sum = 0;
        for (int i = 0; i < 64; ++i) {
            // Pixel i of the block lies at row by×8 + i/8 and column bx×8 + i%8, three bytes per
            // pixel.
            const uint8_t* p = &frame[(by * 8 + i / 8) * 960 + (bx * 8 + i % 8) * 3];
            // Weights 29, 150 and 77 over 256 give luma from blue, green and red bytes in that
            // order, matching MeanLuma's 0.114, 0.587 and 0.299.
            luma[i] = (29 * p[0] + 150 * p[1] + 77 * p[2]) >> 8;
            sum += std::abs(luma[i] - reference[block * 64 + i]);
        }
        // 256 over 64 pixels is an average of 4 luma steps per pixel. Unchanged blocks keep their
        // old reference, so slow drift adds up until it crosses the threshold.
        if (sum >= 256) {
            ++changed;
            std::copy(luma, luma + 64, &reference[block * 64]);
        }
    }
    return changed;
}

double MeanLuma(const Frame& f) {
    double sum = 0;
    for (size_t i = 0; i < f.size(); i += 3) sum += 0.114 * f[i] + 0.587 * f[i + 1] + 0.299 * f[i + 2];
    return sum / (f.size() / 3);
}

// A time at which the camera's passer-by is (or is not) in view, searched in 0.1 s steps.
double FindTime(const plat::SyntheticCamera& camera, bool moverVisible) {
    // Requires the same state at t and at t + 1.0, so frames a test takes over the following
    // second keep it. The search covers 1000 to 1100 s.
    for (double t = 1000; t < 1100; t += 0.1)
        if (camera.MoverVisible(t) == moverVisible && camera.MoverVisible(t + 1.0) == moverVisible) return t;
    // Non-fatal: the test goes on at 1000 and reports the failure at the end.
    ADD_FAILURE() << "no such time";
    return 1000;
}

// A frame at `t` with noise `noise`: drawn whole by Render, or the next of a running camera.
enum class Way { kRender, kRunning };

// In running mode the frame comes from the camera and out is not touched; in Render mode out is
// drawn and returned.
const uint8_t* FrameAt(plat::SyntheticCamera& camera, Way way, Frame& out, double t, const char* clock,
                       uint32_t noise) {
    if (way == Way::kRunning) return camera.NextFrame(t, clock, noise);
    camera.Render(out.data(), t, clock, noise);
    return out.data();
}

// Copies kCaptureFrameBytes from the pointer into a Frame, the type ChangedBlocks takes.
Frame Copy(const uint8_t* frame) { return Frame(frame, frame + plat::kCaptureFrameBytes); }

TEST(SyntheticCamera, StillSceneChangesUnderFivePercentOfBlocks) {
    for (Way way : {Way::kRender, Way::kRunning})
        for (int scene = 0; scene < 8; ++scene) {
            SCOPED_TRACE(testing::Message() << "scene " << scene << (way == Way::kRunning ? " running" : ""));
            plat::SyntheticCamera camera(scene, scene & 1, scene);
            const double t0 = FindTime(camera, false);
            Frame frame(plat::kCaptureFrameBytes);
            std::vector<int> reference(1200 * 64, 0);
            // The first frame primes the all-zero reference; its count is discarded.
            ChangedBlocks(Copy(FrameAt(camera, way, frame, t0, "2026-01-02 03:04:05", 1)), reference);
            int worst = 0;
            for (uint32_t k = 1; k <= 15; ++k) {
                // Fifteen frames across one second, with the same clock text and a different noise
                // seed each (k × 7919).
                const uint8_t* f = FrameAt(camera, way, frame, t0 + k / 15.0, "2026-01-02 03:04:05", k * 7919);
                worst = std::max(worst, ChangedBlocks(Copy(f), reference));
            }
            // 60 blocks is 5% of 1200.
            EXPECT_LT(worst, 60);  // 5% of 1200
        }
}

TEST(SyntheticCamera, PasserByIsSeenAsChange) {
    for (Way way : {Way::kRender, Way::kRunning})
        for (int scene = 0; scene < 8; ++scene) {
            SCOPED_TRACE(testing::Message() << "scene " << scene << (way == Way::kRunning ? " running" : ""));
            plat::SyntheticCamera camera(scene, 0, scene);
            // Halfway through its crossing, the passer-by is well inside the picture.
            double entry = FindTime(camera, true);
            while (camera.MoverVisible(entry - 0.05)) entry -= 0.05;
            const double t0 = entry + plat::MoverSeconds(scene) * 0.45;
            Frame a(plat::kCaptureFrameBytes), b(plat::kCaptureFrameBytes);
            std::vector<int> reference(1200 * 64, 0);
            // The clock text is empty, so only the passer-by and noise can change blocks between
            // the two frames 0.3 s apart.
            ChangedBlocks(Copy(FrameAt(camera, way, a, t0, "", 1)), reference);
            EXPECT_GE(ChangedBlocks(Copy(FrameAt(camera, way, b, t0 + 0.3, "", 2)), reference), 6);
        }
}

// A running camera changes only parts of its picture per frame; every frame must still be
// the whole picture of its moment (up to the noise), or the passer-by and old clock texts
// would leave trails that look like motion and wrong captions.
TEST(SyntheticCamera, EveryRunningFrameIsThePictureOfItsMoment) {
    // Runs at 15 frames a second from half a second before the passer-by enters to a second after
    // it leaves. The clock text changes every 7 frames, cycling through four texts including the
    // empty one, and the levels change at frame 40.
    for (int scene = 0; scene < 8; ++scene) {
        SCOPED_TRACE(scene);
        plat::SyntheticCamera camera(scene, scene & 1, scene);
        double entry = FindTime(camera, true);
        while (camera.MoverVisible(entry - 0.05)) entry -= 0.05;
        const double end = entry + plat::MoverSeconds(scene) + 1.0;
        Frame expected(plat::kCaptureFrameBytes);
        const char* clocks[] = {"2026-01-02 03:04:05", "2026-01-02 03:04:06", "7", ""};
        int frame = 0;
        for (double t = entry - 0.5; t < end; t += 1.0 / 15, ++frame) {
            const char* clock = clocks[(frame / 7) % 4];
            if (frame == 40) {  // other picture levels: the running picture starts anew
                int levels[plat::kPictureControls];
                plat::SyntheticCamera::DefaultLevels(levels);
                levels[0] = 7000;
                camera.SetLevels(levels);
            }
            // Running and rendered frames use different noise seeds, so only the picture itself
            // must agree.
            const uint8_t* running = camera.NextFrame(t, clock, static_cast<uint32_t>(frame) * 7919);
            camera.Render(expected.data(), t, clock, 12345);
            int worst = 0;
            size_t at = 0;
            // Tracks the largest byte difference and where it is, for the failure message.
            for (size_t i = 0; i < expected.size(); ++i)
                if (std::abs(running[i] - expected[i]) > worst) worst = std::abs(running[i] - expected[i]), at = i;
            // Both carry noise of at most 2 either way.
            ASSERT_LE(worst, 4) << "frame " << frame << " at t " << t << ", row " << at / 960 << " column "
                                << at % 960 / 3 << " (bottom-up)";
        }
    }
}

// Brightness at 9000 must raise mean luma by more than 40, and saturation at 0 must leave fewer
// than 200 pixels whose blue and red bytes differ by more than 6.
TEST(SyntheticCamera, PictureLevelsChangeThePicture) {
    plat::SyntheticCamera camera(0, 0, 0);
    const double t = FindTime(camera, false);
    Frame neutral(plat::kCaptureFrameBytes), bright(plat::kCaptureFrameBytes), grey(plat::kCaptureFrameBytes);
    camera.Render(neutral.data(), t, "", 1);
    int levels[plat::kPictureControls];
    plat::SyntheticCamera::DefaultLevels(levels);
    levels[0] = 9000;  // brightness up
    camera.SetLevels(levels);
    camera.Render(bright.data(), t, "", 1);
    EXPECT_GT(MeanLuma(bright), MeanLuma(neutral) + 40);

    plat::SyntheticCamera::DefaultLevels(levels);
    levels[3] = 0;  // no saturation: every pixel grey
    camera.SetLevels(levels);
    camera.Render(grey.data(), t, "", 1);
    int colourful = 0;
    for (size_t i = 0; i < grey.size(); i += 3)
        if (std::abs(grey[i] - grey[i + 2]) > 6) ++colourful;
    EXPECT_LT(colourful, 200);  // only the caption, drawn after the levels
}

// Callback state shared with the device's thread. firstOfInput keeps a copy of the first frame
// seen from each input, chosen by the low bit of *input.
struct Counter {
    std::atomic<int> frames{0};
    std::atomic<bool> inCallback{false};
    std::atomic<int> inputs[2] = {0, 0};
    std::mutex lock;
    std::vector<Frame> firstOfInput = std::vector<Frame>(2);

    static int OnFrame(const uint8_t* frame, const uint8_t* input, void* user) {
        auto* self = static_cast<Counter*>(user);
        self->inCallback = true;
        const int bit = *input & 1;
        {
            std::lock_guard<std::mutex> l(self->lock);
            if (self->firstOfInput[bit].empty()) self->firstOfInput[bit].assign(frame, frame + plat::kCaptureFrameBytes);
        }
        ++self->inputs[bit];
        // The pause widens the time spent inside the callback, so a callback still running when
        // Stop returns would show up in inCallback.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        ++self->frames;
        self->inCallback = false;
        return 0;
    }
};

class SyntheticDeviceTest : public ::testing::Test {
protected:
    // Set for each test and removed in TearDown, so the value does not reach other tests.
    void SetUp() override { setenv("KOVA_SYNTHETIC_FPS", "500", 1); }
    void TearDown() override { unsetenv("KOVA_SYNTHETIC_FPS"); }
};

// The same device runs three rounds, so restarting after Stop is checked too. A second Start while
// running fails, Stop returns with no callback in progress, and no frames arrive afterwards.
TEST_F(SyntheticDeviceTest, NoCallbackAfterStop) {
    plat::SyntheticCaptureDevice device(0, 1);
    for (int round = 0; round < 3; ++round) {
        Counter counter;
        ASSERT_TRUE(device.Start(&Counter::OnFrame, &counter));
        EXPECT_FALSE(device.Start(&Counter::OnFrame, &counter));  // already running
        while (counter.frames < 10) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Stop();
        EXPECT_FALSE(counter.inCallback);
        const int frames = counter.frames;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(counter.frames, frames);
        EXPECT_GT(counter.inputs[0], 0);  // both inputs take turns
        EXPECT_GT(counter.inputs[1], 0);
    }
}

// Eight devices with two inputs each give 16 pictures, and every pair must differ by more than 8
// on average over the sampled bytes.
TEST_F(SyntheticDeviceTest, EveryChannelShowsItsOwnPicture) {
    std::vector<Frame> pictures;
    for (int d = 0; d < 8; ++d) {
        plat::SyntheticCaptureDevice device(d, 8);
        Counter counter;
        ASSERT_TRUE(device.Start(&Counter::OnFrame, &counter));
        // Waits until both inputs have delivered, so firstOfInput holds a picture for each.
        while (counter.inputs[0] == 0 || counter.inputs[1] == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        device.Stop();
        pictures.push_back(counter.firstOfInput[0]);
        pictures.push_back(counter.firstOfInput[1]);
    }
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            long diff = 0, samples = 0;
            // A step of 13 is not a multiple of 3, so the samples fall on blue, green and red
            // bytes alike.
            for (size_t i = 0; i < pictures[a].size(); i += 13, ++samples)
                diff += std::abs(pictures[a][i] - pictures[b][i]);
            EXPECT_GT(diff / samples, 8) << "pictures " << a << " and " << b;
        }
}

// With the variable at 3, names are numbered 0 to 2, so the name with 3 is not opened. Opening
// matches names exactly, so a lower-case name fails. At 0 there are no devices.
TEST(SyntheticDevices, EnvironmentChoosesTheCount) {
    setenv("KOVA_SYNTHETIC_DEVICES", "3", 1);
    auto names = plat::ListCaptureDevices();
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[2], "BT878 Capture 2");
    EXPECT_NE(plat::OpenCaptureDevice("BT878 Capture 2"), nullptr);
    EXPECT_EQ(plat::OpenCaptureDevice("BT878 Capture 3"), nullptr);
    EXPECT_EQ(plat::OpenCaptureDevice("bt878 capture 0"), nullptr);  // names are exact
    setenv("KOVA_SYNTHETIC_DEVICES", "0", 1);
    EXPECT_TRUE(plat::ListCaptureDevices().empty());
    EXPECT_EQ(plat::OpenCaptureDevice("BT878 Capture 0"), nullptr);
    unsetenv("KOVA_SYNTHETIC_DEVICES");
}

}  // namespace
