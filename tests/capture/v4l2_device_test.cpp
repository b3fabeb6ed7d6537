/*
 * Tests V4l2CaptureDevice through FakeIo, a scripted V4l2Io, plus the level scaling and frame
 * copying helpers. FakeIo logs input switches, control writes and stream on and off, and stamps
 * each frame with its sequence number and the selected input. This lets the tests see which frames
 * the device dropped after switching inputs, which input each delivered frame came from, and in
 * what order levels were written. Collector turns delivered frames back into those stamps and
 * signals an Event once it has the number wanted.
 */
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/base/event.h"
#include "platform/capture/v4l2_capture_device.h"
#include "platform/capture/v4l2_convert.h"

namespace {

using plat::V4l2ControlRange;
using plat::V4l2Format;

// 320 × 3 = 960 bytes of pixels plus 64 bytes of padding, 1024 in all.
constexpr int kStride = 320 * 3 + 64;  // rows padded, as drivers may do

// A device with camera inputs 1 and 3 (a tuner between them), brightness, contrast and
// hue but no saturation control. Each frame carries in its top row the frame's sequence
// number and the input selected when it was taken, and a marker in its bottom row.
class FakeIo : public plat::V4l2Io {
public:
    explicit FakeIo(uint32_t pixelFormat = V4L2_PIX_FMT_BGR24) : pixelFormat_(pixelFormat) {
        // The counter starts at 1 and is never read, so the descriptor stays readable and a poll
        // on it returns at once.
        fd_ = eventfd(1, EFD_CLOEXEC);  // always readable
        frame_.resize(static_cast<size_t>(kStride) * 240);
    }
    ~FakeIo() override { close(fd_); }

    int PollFd() const override { return fd_; }
    // The device's inputs 0 and 1 map to driver inputs 1 and 3.
    std::vector<int> CameraInputs() override { return {1, 3}; }
    bool SelectInput(int index) override {
        selected_ = index;
        log.push_back("input " + std::to_string(index));
        return true;
    }
    // Brightness has a step of 256. Any other id, saturation among them, gets a value-initialised
    // range, and the level test expects no saturation write.
    V4l2ControlRange QueryControl(uint32_t id) override {
        switch (id) {
        case V4L2_CID_BRIGHTNESS: return {true, 0, 65535, 256};
        case V4L2_CID_CONTRAST: return {true, 0, 511, 1};
        case V4L2_CID_HUE: return {true, -128, 127, 1};
        default: return {};
        }
    }
    // Each write is logged as name and value, so tests can compare the order of writes with
    // switches.
    bool SetControl(uint32_t id, int32_t value) override {
        const char* name = id == V4L2_CID_BRIGHTNESS ? "brightness" : id == V4L2_CID_CONTRAST ? "contrast"
                         : id == V4L2_CID_HUE        ? "hue"
                                                     : "other";
        log.push_back(std::string(name) + " " + std::to_string(value));
        return true;
    }
    bool GetStandard(uint64_t* id) override {
        *id = standard_;
        return true;
    }
    bool SetStandard(uint64_t id) override {
        standard_ = id;
        return true;
    }
    // Two driver standards here become three bits at the device (0x1 | 0x10 | 0x40 in
    // StandardsGoThroughTheDriversIds), and NTSC M reads back as 0x1.
    uint64_t SupportedStandards() override { return V4L2_STD_PAL_BG | V4L2_STD_NTSC_M; }
    // Echoes the request but forces the pixel format, the padded stride, and, with refuseSize, a
    // height of 288.
    bool SetFormat(const V4l2Format& wanted, V4l2Format* got) override {
        *got = wanted;
        got->pixelFormat = pixelFormat_;
        got->height = refuseSize ? 288 : wanted.height;
        got->bytesPerLine = kStride;
        return true;
    }
    bool StartStreaming(int) override {
        log.push_back("stream on");
        return true;
    }
    void StopStreaming() override { log.push_back("stream off"); }
    // Bytes 0 and 1 hold the sequence number, low byte first, and byte 2 holds the selected input.
    // The first byte of the last row gets 0xAB. The sequence number grows for every frame
    // dequeued, dropped or not, so gaps show which frames the device skipped.
    bool Dequeue(plat::V4l2Buffer* buffer, bool*) override {
        frame_[0] = static_cast<uint8_t>(sequence_ & 0xFF);
        frame_[1] = static_cast<uint8_t>(sequence_ >> 8);
        frame_[2] = static_cast<uint8_t>(selected_);
        frame_[static_cast<size_t>(kStride) * 239] = 0xAB;
        ++sequence_;
        buffer->index = 0;
        buffer->data = frame_.data();
        buffer->bytesUsed = frame_.size();
        return true;
    }
    bool Requeue(int) override { return true; }

    std::vector<std::string> log;
    bool refuseSize = false;

private:
    uint32_t pixelFormat_;
    int fd_;
    int selected_ = -1;
    int sequence_ = 0;
    uint64_t standard_ = V4L2_STD_NTSC_M;
    std::vector<uint8_t> frame_;
};

struct Delivered {
    int bit, sequence, selected;
    uint8_t bottomMarker;
};

struct Collector {
    std::mutex lock;
    std::vector<Delivered> frames;
    size_t wanted = 0;
    plat::Event enough{true, false};

    // Frames past wanted are ignored. Rows in the DIB are 960 bytes with no padding, so the
    // picture's top row begins at 239 × 960. dib[0] starts the picture's bottom row, where FakeIo
    // put the marker.
    static int OnFrame(const uint8_t* dib, const uint8_t* input, void* user) {
        auto* self = static_cast<Collector*>(user);
        std::lock_guard<std::mutex> l(self->lock);
        if (self->frames.size() >= self->wanted) return 0;
        const uint8_t* top = dib + 239 * 960;  // the picture's top row is the DIB's last
        self->frames.push_back({*input & 1, top[0] | (top[1] << 8), top[2], dib[0]});
        // Set only when the count reaches wanted exactly, so the event fires once.
        if (self->frames.size() == self->wanted) self->enough.Set();
        return 0;
    }
};

// Frame k belongs to dwell group k / dwell; even groups come from input 0 (driver input 1) and odd
// ones from input 1 (driver input 3). Each group follows settle dropped frames, so its sequence
// numbers start at group × (settle + dwell) + settle, e.g. the first frame of group 1 is number
// settle + dwell + settle.
TEST(V4l2Device, AlternatesInputsDroppingSettlingFrames) {
    auto owned = std::make_unique<FakeIo>();
    FakeIo* io = owned.get();
    plat::V4l2CaptureDevice device("BT878 Capture 0", std::move(owned));
    Collector collector;
    collector.wanted = 12;
    ASSERT_TRUE(device.Start(&Collector::OnFrame, &collector));
    ASSERT_TRUE(collector.enough.Wait(20000));
    device.Stop();

    const int settle = plat::V4l2CaptureDevice::kSettleFrames;
    const int dwell = plat::V4l2CaptureDevice::kFramesPerDwell;
    for (size_t k = 0; k < collector.frames.size(); ++k) {
        SCOPED_TRACE(k);
        const Delivered& f = collector.frames[k];
        const int group = static_cast<int>(k) / dwell;
        EXPECT_EQ(f.bit, group % 2);
        EXPECT_EQ(f.selected, f.bit == 0 ? 1 : 3);  // our inputs 0 and 1 are device inputs 1 and 3
        EXPECT_EQ(f.sequence, group * (settle + dwell) + settle + static_cast<int>(k) % dwell);
        EXPECT_EQ(f.bottomMarker, 0xAB);  // rows flipped into bottom-up order
    }
    // The last logged action must be stream off, done by Stop.
    EXPECT_EQ(io->log.back(), "stream off");
}

// Input 0 counts as shown before Start, so its hue (5000 on -128..127 → 0) is written at once.
// Input 1's values are only stored. Contrast at 20000 is clamped to 10000 → 511, saturation has no
// control, and input 2 does not exist. On Start, each switch writes the stored levels of the input
// it selects.
TEST(V4l2Device, LevelsAreKeptPerInputAndAppliedOnEverySwitch) {
    auto owned = std::make_unique<FakeIo>();
    FakeIo* io = owned.get();
    plat::V4l2CaptureDevice device("BT878 Capture 0", std::move(owned));
    device.SetPictureLevel(0, plat::PictureControl::kHue, 5000);           // shown now: at once
    device.SetPictureLevel(1, plat::PictureControl::kBrightness, 10000);  // at its switch
    device.SetPictureLevel(1, plat::PictureControl::kContrast, 20000);    // clamped to 10000
    device.SetPictureLevel(1, plat::PictureControl::kSaturation, 3000);   // no such control
    device.SetPictureLevel(2, plat::PictureControl::kHue, 1);             // no such input
    EXPECT_EQ(io->log, std::vector<std::string>({"hue 0"}));
    io->log.clear();

    Collector collector;
    collector.wanted = 7;  // into the third dwell: input 0, input 1, input 0
    ASSERT_TRUE(device.Start(&Collector::OnFrame, &collector));
    ASSERT_TRUE(collector.enough.Wait(20000));
    device.Stop();

    const std::vector<std::string> expectedStart = {
        "input 1", "hue 0", "stream on", "input 3", "brightness 65535", "contrast 511", "input 1", "hue 0"};
    ASSERT_GE(io->log.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(io->log.begin(), io->log.begin() + expectedStart.size()), expectedStart);
}

// A height of 288 where 240 was asked makes Start fail and leaves the device stopped.
TEST(V4l2Device, RefusesAFrameSizeOtherThan320x240) {
    auto owned = std::make_unique<FakeIo>();
    owned->refuseSize = true;
    plat::V4l2CaptureDevice device("BT878 Capture 0", std::move(owned));
    Collector collector;
    EXPECT_FALSE(device.Start(&Collector::OnFrame, &collector));
    EXPECT_FALSE(device.IsRunning());
}

// SetVideoStandard(0) is refused.
TEST(V4l2Device, StandardsGoThroughTheDriversIds) {
    plat::V4l2CaptureDevice device("BT878 Capture 0", std::make_unique<FakeIo>());
    EXPECT_EQ(device.GetVideoStandard(), 0x1u);
    EXPECT_EQ(device.AvailableVideoStandards(), 0x1u | 0x10u | 0x40u);
    EXPECT_TRUE(device.SetVideoStandard(0x100));  // PAL I
    EXPECT_EQ(device.GetVideoStandard(), 0x100u);
    EXPECT_FALSE(device.SetVideoStandard(0));
}

// Levels 0 to 10000 map linearly onto minimum..maximum, land on a step of the range, and are
// clamped at both ends. E.g. 4980 on 0..65535 is about 32636, nearer 127 × 256 = 32512 than 32768.
// 4980 on 0..100 step 10 is 49.8 → 50. 5000 on -128..127 gives 0.
TEST(V4l2Convert, ScalesLevelsOntoControlRanges) {
    struct Case {
        V4l2ControlRange range;
        int level;
        int32_t expected;
    };
    const Case cases[] = {
        {{true, 0, 65535, 256}, 0, 0},
        {{true, 0, 65535, 256}, 10000, 65535},  // the maximum, even off the step grid
        {{true, 0, 65535, 256}, 5000, 32768},
        {{true, 0, 65535, 256}, 4980, 32512},
        {{true, -128, 127, 1}, 5000, 0},
        {{true, -128, 127, 1}, 0, -128},
        {{true, 0, 255, 1}, 4980, 127},
        {{true, 0, 100, 10}, 4980, 50},
        {{true, 0, 100, 10}, -5, 0},       // clamped
        {{true, 0, 100, 10}, 99999, 100},  // clamped
        {{true, 7, 7, 1}, 5000, 7},        // a one-value range
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.range.minimum << ".." << c.range.maximum << " level " << c.level);
        EXPECT_EQ(plat::ScaleLevelToControl(c.level, c.range), c.expected);
    }
}

// Rows are read with the given stride but written unpadded at w × 3 bytes. RGB24 has its bytes
// swapped into blue, green, red order, while BGR24 is kept as is. Rows are reversed, so the
// picture's top row becomes the DIB's last.
TEST(V4l2Convert, FlipsRowsIntoBottomUpBgr) {
    // A 2x3 picture: pixel (x, y) top-down has red 10y+x, green 100, blue 200+x.
    const int w = 2, h = 3, stride = 8;
    // The 0xEE fill marks the two padding bytes per row; the checks below show they are not
    // copied.
    std::vector<uint8_t> rgb(stride * h, 0xEE), bgr(stride * h, 0xEE);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &rgb[y * stride + x * 3];
            p[0] = static_cast<uint8_t>(10 * y + x);
            p[1] = 100;
            p[2] = static_cast<uint8_t>(200 + x);
            uint8_t* q = &bgr[y * stride + x * 3];
            q[0] = p[2];
            q[1] = p[1];
            q[2] = p[0];
        }
    for (uint32_t format : {V4L2_PIX_FMT_RGB24, V4L2_PIX_FMT_BGR24}) {
        SCOPED_TRACE(format);
        const auto& src = format == V4L2_PIX_FMT_RGB24 ? rgb : bgr;
        std::vector<uint8_t> dib(w * h * 3);
        ASSERT_TRUE(plat::CopyFrameToDib(src.data(), src.size(), {format, w, h, stride}, dib.data()));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Row y top-down lands at DIB row h - 1 - y.
                const uint8_t* d = &dib[(h - 1 - y) * w * 3 + x * 3];
                EXPECT_EQ(d[0], 200 + x);
                EXPECT_EQ(d[1], 100);
                EXPECT_EQ(d[2], 10 * y + x);
            }
        // One byte short of the last row: refused.
        EXPECT_FALSE(plat::CopyFrameToDib(src.data(), stride * (h - 1) + w * 3 - 1, {format, w, h, stride},
                                          dib.data()));
    }
    std::vector<uint8_t> dib(w * h * 3);
    // YUYV is not one of the accepted formats and is refused.
    EXPECT_FALSE(plat::CopyFrameToDib(rgb.data(), rgb.size(), {V4L2_PIX_FMT_YUYV, w, h, stride}, dib.data()));
}

}  // namespace
