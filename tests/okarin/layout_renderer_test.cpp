// What the renderer draws into the video area's buffer: the alarm frame that blinks by bit 9
// of the tick count in every cell showing the channel, the selection frames, and the status
// text over the last picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "tests/support/temp_dir.h"
#include "webcontrol/record/avi_frame_writer.h"
#include "webcontrol/record/avi_recorder.h"
#include "webcontrol/viewer/layout_renderer.h"
#include "webcontrol/viewer/session/video_link.h"

namespace {

using namespace okarin_test;

constexpr plat::COLORREF kRed = plat::Rgb(0xFF, 0x32, 0x32);
constexpr plat::COLORREF kGreen = plat::Rgb(0x32, 0xFF, 0x32);
constexpr plat::COLORREF kBlue = plat::Rgb(0x32, 0x32, 0xFF);
constexpr plat::COLORREF kWhite = plat::Rgb(0xFF, 0xFF, 0xFF);
constexpr plat::COLORREF kMark = plat::Rgb(0x12, 0x34, 0x56);

class LayoutRendererTest : public ::testing::Test {
protected:
    LayoutRendererTest() : ticks_(1024 * 1000), session_(host_, "OkarinRendererTest"), renderer_(session_, buffer_) {
        session_.serverAddress = "127.0.0.1";
        session_.Connect();
        session_.PollVideo();
    }
    void Reply(int ch, int32_t alarm) {
        static const CodedFrame frame = GreyKeyFrame(0x60);
        for (auto& peer : host_.peers)
            if (peer->alive && peer->events == session_.GetChannel(ch).video()) {
                if (peer->sent.empty()) peer->events->OnLinkConnected(0);
                const auto reply = VideoReply(ch, &frame, "Yard", alarm);
                peer->events->OnLinkData(reply.data(), reply.size());
                session_.PollVideo();
            }
    }
    plat::COLORREF At(int x, int y) {
        std::lock_guard<std::mutex> hold(buffer_.lock());
        return buffer_.surface().PixelAt(x, y);
    }

    FakeTicks ticks_;
    FakeSessionHost host_;
    okarin::CViewerSession session_;
    plat::BackBuffer buffer_;
    okarin::CLayoutRenderer renderer_;
};

TEST_F(LayoutRendererTest, AlarmFrameBlinksByBitNineInEveryCellOfTheChannel) {
    okarin::LayoutModel& layout = session_.layout();
    layout.SetLayout(6);
    layout.ShowCamerasInOrder();
    layout.SetCellCamera(3, 0);  // camera 0 in cells 0 and 3
    Reply(0, 1);
    struct Case {
        uint32_t tick;
        plat::COLORREF outer;
    };
    for (const Case c : {Case{1024 * 1000 + 512, kRed}, Case{1024 * 1000 + 1024, kGreen}, Case{1024 * 1000 + 1600, kRed}}) {
        ticks_.Advance(c.tick - ticks_.now());
        renderer_.DrawChannel(0);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{320, 240}}) {
            EXPECT_EQ(At(x, y), c.outer) << c.tick << " cell at " << x;
            EXPECT_EQ(At(x + 319, y + 239), c.outer) << c.tick;
            EXPECT_EQ(At(x + 1, y + 1), kWhite) << c.tick;
            const plat::COLORREF mid = At(x + 160, y + 120);  // the grey picture fills the cell
            EXPECT_NEAR(plat::GetRValue(mid), 0x60, 12) << c.tick;
            EXPECT_EQ(plat::GetRValue(mid), plat::GetBValue(mid));
        }
    }
}

TEST_F(LayoutRendererTest, SelectionAndHoverFramesWithoutAlarm) {
    okarin::LayoutModel& layout = session_.layout();
    layout.SetLayout(6);
    layout.ShowCamerasInOrder();
    Reply(1, 0);
    Reply(2, 0);
    layout.SetSelectedCell(1);
    layout.SetHoverCell(2);
    renderer_.DrawChannel(1);
    renderer_.DrawChannel(2);
    EXPECT_EQ(At(320, 0), kGreen);
    EXPECT_EQ(At(321, 1), kWhite);
    EXPECT_EQ(At(0, 240), kBlue);
    layout.SetHoverCell(1);  // hover and selected: green drawn last
    renderer_.DrawChannel(1);
    EXPECT_EQ(At(320, 0), kGreen);
}

TEST_F(LayoutRendererTest, StatusTextsReplaceTheNameOverTheLastPicture) {
    struct Case {
        int status;
        const char* text;
    };
    const Case cases[] = {{0, "Yard"}, {1, "No Camera"}, {2, "Password Error"}, {3, "Connect Failed"}};
    Reply(0, 0);
    okarin::CCameraChannel& ch = session_.GetChannel(0);
    for (const Case& c : cases) {
        ch.status = c.status;
        EXPECT_EQ(okarin::CLayoutRenderer::CellText(ch), c.text);
        renderer_.DrawChannel(0);
        // Green ink over the grey picture (the narrow face's stems seldom cover a whole pixel).
        bool green = false;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 150; ++x) green = green || plat::GetGValue(At(x, y)) - plat::GetRValue(At(x, y)) > 80;
        EXPECT_TRUE(green) << c.text;
    }
}

// A channel that connects again clears its picture, and the cell shows that at once: black
// with the channel's status text, without the old picture's frame time and mode label.
TEST_F(LayoutRendererTest, AReconnectingCellDropsTheOldPicturesTexts) {
    okarin::LayoutModel& layout = session_.layout();
    layout.SetLayout(6);
    layout.ShowCamerasInOrder();
    host_.drawn = [this](int ch) { renderer_.DrawChannel(ch); };
    // Pixels of the cell's bottom line in the live label's blue.
    auto blueInk = [this] {
        int n = 0;
        for (int y = 225; y < 240; ++y)
            for (int x = 0; x < 320; ++x) n += plat::GetBValue(At(x, y)) - plat::GetGValue(At(x, y)) > 80;
        return n;
    };
    struct Case {
        const char* how;
        std::function<void(okarin::CCameraChannel&)> reconnect;
        const char* text;
    };
    const Case cases[] = {
        {"the reply time-out",
         [this](okarin::CCameraChannel&) {
             ticks_.Advance(okarin::CCameraChannel::kVideoTimeoutMs + 1);
             session_.PollVideo();
         },
         "Connect Failed"},
        {"new settings", [](okarin::CCameraChannel& ch) { ch.SelectProfile(); }, "Yard"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        okarin::CCameraChannel& ch = session_.GetChannel(0);
        ch.status = okarin::CCameraChannel::kNormal;
        Reply(0, 0);
        ASSERT_TRUE(ch.HasPicture());
        ASSERT_GT(blueInk(), 10) << "the live label before";
        c.reconnect(ch);
        session_.PollVideo();  // the new connection starts with a cleared picture
        ASSERT_FALSE(ch.HasPicture());
        EXPECT_EQ(blueInk(), 0) << "the old label and time are gone";
        EXPECT_EQ(At(160, 120), plat::Rgb(0, 0, 0)) << "the picture is cleared";
        EXPECT_EQ(okarin::CLayoutRenderer::CellText(ch), c.text);
        bool green = false;
        for (int y = 4; y < 20; ++y)
            for (int x = 4; x < 150; ++x) green = green || plat::GetGValue(At(x, y)) - plat::GetRValue(At(x, y)) > 80;
        EXPECT_TRUE(green) << "the status text stays";
    }
}

TEST_F(LayoutRendererTest, FrameTimeStaysClearOfTheModeLabelInTheSmallestCell) {
    // Cell 0 of the 16 is 160 pixels wide: the time is left-aligned at 4, the label
    // right-aligned at 157, both on the cell's last 15 rows.
    session_.layout().SetLayout(0);
    Reply(0, 0);
    okarin::CCameraChannel& ch = session_.GetChannel(0);
    struct Case {
        int mode;
        const char* label;
        int labelMaxWidth;  // the label alone, with a few pixels to spare
    };
    const Case cases[] = {{okarin::CCameraChannel::kLive, "Live", 24},
                          {okarin::CCameraChannel::kPlayback, "Playback", 50}};
    for (const Case& c : cases) {
        ch.mode = c.mode;
        renderer_.DrawChannel(0);
        // Columns that hold text: its colour (blue live, red playback) well above the grey.
        std::vector<bool> ink(160, false);
        for (int x = 0; x < 160; ++x)
            for (int y = 105; y < 120; ++y) {
                const plat::COLORREF p = At(x, y);
                const int text = c.mode == okarin::CCameraChannel::kPlayback ? plat::GetRValue(p) : plat::GetBValue(p);
                if (text - plat::GetGValue(p) > 40) ink[static_cast<size_t>(x)] = true;
            }
        // The label is the last run of ink; the gap before it has to be clear.
        int right = 159;
        while (right >= 0 && !ink[static_cast<size_t>(right)]) --right;
        int left = right;
        while (left > 0 && ink[static_cast<size_t>(left - 1)]) --left;
        // Runs separated by a column or two are one word's letters; join them.
        int gapStart = left;
        for (;;) {
            int x = gapStart - 1;
            while (x >= 0 && !ink[static_cast<size_t>(x)]) --x;
            if (x < 0 || gapStart - 1 - x >= 3) break;
            while (x > 0 && ink[static_cast<size_t>(x - 1)]) --x;
            gapStart = x;
        }
        int timeEnd = gapStart - 1;
        while (timeEnd >= 0 && !ink[static_cast<size_t>(timeEnd)]) --timeEnd;
        SCOPED_TRACE(c.label);
        EXPECT_GE(right, 150);
        EXPECT_LE(right - gapStart + 1, c.labelMaxWidth) << "the label runs into the time";
        ASSERT_GE(timeEnd, 60) << "the time is drawn";
        EXPECT_GE(gapStart - timeEnd - 1, 3);
    }
}

// The bottom line of a cell: the frame time from the left and the mode label from the
// right, in the mode's colour, both whole and apart, down to the narrowest cells.
TEST_F(LayoutRendererTest, FrameTimeAndModeLabelStayApartInEveryCellWidth) {
    struct Case {
        int layout;  // cell 0 of it: 160, 212, 320 pixels wide
        int mode;
    };
    const Case cases[] = {{0, okarin::CCameraChannel::kPlayback}, {3, okarin::CCameraChannel::kPlayback},
                          {6, okarin::CCameraChannel::kPlayback}, {0, okarin::CCameraChannel::kLive}};
    okarin::LayoutModel& layout = session_.layout();
    okarin::CCameraChannel& ch = session_.GetChannel(0);
    Reply(0, 0);
    const plat::SYSTEMTIME& t = ch.GetFrameTime();
    char time[40];
    std::snprintf(time, sizeof time, "%04u/%02u/%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    for (const Case& c : cases) {
        layout.SetLayout(c.layout);
        layout.ShowCamerasInOrder();
        ch.mode = c.mode;
        const bool playback = c.mode == okarin::CCameraChannel::kPlayback;
        renderer_.DrawChannel(0);
        const okarin::CellRect r = okarin::LayoutModel::Cell(c.layout, 0);
        plat::Surface measure(8, 8);
        plat::Dc dc(measure);
        dc.SelectFont(okarin::CLayoutRenderer::TimeLineFont());
        const int timeRight = r.left + 4 + dc.GetTextExtent(time).cx;
        const int labelLeft = r.right - 3 - dc.GetTextExtent(playback ? "Playback" : "Live").cx;
        // Columns of the bottom line with a pixel of the mode's colour over the grey picture.
        auto inColour = [&](int x) {
            for (int y = r.bottom - 15; y < r.bottom; ++y) {
                const plat::COLORREF p = At(x, y);
                const int strong = playback ? plat::GetRValue(p) : plat::GetBValue(p);
                const int other = std::max(plat::GetGValue(p), playback ? plat::GetBValue(p) : plat::GetRValue(p));
                if (strong >= other + 0x40) return true;
            }
            return false;
        };
        const std::string what = std::to_string(r.width()) + " wide, mode " + std::to_string(c.mode);
        EXPECT_LT(timeRight + 2, labelLeft) << what;
        EXPECT_TRUE(inColour(r.left + 5)) << what << ": the time's first digit";
        bool lastDigit = false;
        for (int x = timeRight - 4; x < timeRight; ++x) lastDigit = lastDigit || inColour(x);
        EXPECT_TRUE(lastDigit) << what << ": the time's last digit";
        for (int x = timeRight + 1; x < labelLeft - 1; ++x) EXPECT_FALSE(inColour(x)) << what << ": column " << x;
        bool label = false;
        for (int x = labelLeft; x < r.right - 3; ++x) label = label || inColour(x);
        EXPECT_TRUE(label) << what;
    }
}

class AcceptingWriter : public okarin::AviFrameWriter {
public:
    bool Open(const std::string&) override { return true; }
    bool Write(const uint8_t*, size_t) override { return true; }
    bool Close() override { return true; }
    std::string LastError() const override { return {}; }
};

// A camera's pictures as its server codes them: a gradient with a square that moves on by a
// few blocks each frame (delta frames of a few dozen blocks), a key frame first.
std::vector<CodedFrame> MovingSquareFrames(int count) {
    CBlockFrameCodec codec;
    codec.SetKeyInterval(32);
    codec.SetQuality(50);
    std::vector<CodedFrame> frames;
    std::vector<uint8_t> picture(kFrameBytes), out(kFrameBytes);
    for (int n = 0; n < count; ++n) {
        for (int y = 0; y < kFrameHeight; ++y)
            for (int x = 0; x < kFrameWidth; ++x) {
                uint8_t* px = &picture[static_cast<size_t>(y * kFrameRowBytes + x * 3)];
                px[0] = static_cast<uint8_t>(x * 255 / kFrameWidth);
                px[1] = static_cast<uint8_t>(y * 255 / kFrameHeight);
                px[2] = static_cast<uint8_t>((x + y) / 3);
                // Memory rows 150 to 180 of the bottom-up picture: above its middle.
                if (x >= 20 + 20 * n && x < 60 + 20 * n && y >= 150 && y < 180) px[0] = px[1] = px[2] = 240;
            }
        CodedFrame f;
        int bytes = 0;
        codec.Encode(&f.header, picture.data(), out.data(), static_cast<int>(out.size()), &bytes);
        f.data.assign(out.begin(), out.begin() + bytes);
        frames.push_back(std::move(f));
    }
    return frames;
}

// A cell drawn again over its last picture shows what a cell drawn whole shows, after every
// kind of change between two draws; and where the picture did not change, the cell keeps
// its pixels.
TEST_F(LayoutRendererTest, ACellDrawnOverItsLastPictureMatchesOneDrawnWhole) {
    okarin::LayoutModel& layout = session_.layout();
    layout.SetLayout(0);
    layout.ShowCamerasInOrder();
    const std::vector<CodedFrame> frames = MovingSquareFrames(14);
    okarin::CCameraChannel& ch = session_.GetChannel(5);
    const auto deliver = [&](const CodedFrame& frame, int32_t alarm) {
        for (auto& peer : host_.peers)
            if (peer->alive && peer->events == ch.video()) {
                if (peer->sent.empty()) peer->events->OnLinkConnected(0);
                const auto reply = VideoReply(5, &frame, "Yard", alarm);
                peer->events->OnLinkData(reply.data(), reply.size());
                session_.PollVideo();
            }
    };
    size_t next = 1;  // the coder's first two frames are both key frames
    const auto nextFrame = [&](int32_t alarm = 0) { deliver(frames.at(next++), alarm); };
    // Local recording into a writer that takes every frame, so the cell shows the record mark.
    kova_test::TempDir folder;
    session_.recordFolder = folder.path();
    session_.aviWriterMaker = [] { return std::make_unique<AcceptingWriter>(); };
    const auto recording = [&](bool on) {
        session_.localRecordingOn = on ? 1 : 0;
        ch.aviRecord = on ? 1 : 0;
        if (!on) ch.StopAvi();
    };
    // A key frame replaces the whole picture, whatever blocks its map names.
    CodedFrame oddKey = frames[1];
    std::fill(std::begin(oddKey.header.blockMap), std::end(oddKey.header.blockMap), uint8_t{0});
    oddKey.header.blockMap[0] = 1;
    CodedFrame broken = frames[3];
    broken.data.assign(broken.data.size(), 0x11);  // does not decode: the picture stays

    struct Step {
        const char* what;
        std::function<void()> change;
        bool small;  // only a few blocks, the texts and the ring drawn again
    };
    const std::vector<Step> steps = {
        {"key frame", [&] { nextFrame(); }, false},
        {"delta frame", [&] { nextFrame(); }, true},
        {"another delta frame", [&] { nextFrame(); }, true},
        {"a frame that does not decode", [&] { deliver(broken, 0); }, true},
        {"two frames, one draw", [&] { nextFrame(); nextFrame(); }, false},
        {"status text", [&] { ch.status = okarin::CCameraChannel::kNoCamera; }, true},
        {"alarm", [&] { ch.status = okarin::CCameraChannel::kNormal; nextFrame(1); }, true},
        {"alarm frame turns green", [&] { ticks_.Advance(512); }, true},
        {"alarm over, cell selected", [&] { ticks_.Advance(20000); layout.SetSelectedCell(5); }, true},
        {"selection gone", [&] { layout.SetSelectedCell(-1); nextFrame(); }, true},
        {"a key frame whose map names one block", [&] { deliver(oddKey, 0); }, false},
        {"nothing changed", [] {}, true},
        {"frame time a second on", [&] {
             plat::SYSTEMTIME t = ch.GetFrameTime();
             ++t.wSecond;
             ch.SetFrameTime(t);
         }, true},
        {"recording: the mark on", [&] {
             recording(true);
             nextFrame();
             EXPECT_TRUE(ch.aviRecorder().recording());
         }, true},
        {"the mark blinks", [] {}, true},
        {"the mark blinks back", [] {}, true},
        {"recording off", [&] { recording(false); }, true},
        {"playback label", [&] { ch.mode = okarin::CCameraChannel::kPlayback; }, true},
        {"video area cleared", [&] { ch.mode = okarin::CCameraChannel::kLive; renderer_.Clear(); }, false},
        {"layout of nine: the same cell, larger", [&] { layout.SetLayout(3); layout.ShowCamerasInOrder(); }, false},
        {"delta frame in the larger cell", [&] { nextFrame(); }, true},
        {"layout of four", [&] { layout.SetLayout(6); layout.SetCellCamera(1, 5); }, false},
        {"delta frame at full size", [&] { nextFrame(); }, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        // A mark in the middle of each cell, where the picture never changes: a cell drawn
        // whole loses it, one drawn over its last picture keeps it.
        std::vector<std::pair<plat::Point, plat::COLORREF>> marks;
        for (int cell = 0; cell < layout.CellCount(); ++cell) {
            if (layout.GetCellCamera(cell) != 5) continue;
            const okarin::CellRect r = okarin::LayoutModel::Cell(layout.GetLayout(), cell);
            const plat::Point mid{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
            marks.emplace_back(mid, At(mid.x, mid.y));
            std::lock_guard<std::mutex> hold(buffer_.lock());
            plat::Dc(buffer_.surface()).FillSolidRect({mid.x, mid.y, mid.x + 1, mid.y + 1}, kMark);
        }
        const int blink = ch.blink;
        renderer_.DrawChannel(5);
        for (const auto& [at, before] : marks) {
            EXPECT_EQ(At(at.x, at.y) == kMark, step.small) << "the mark at " << at.x << "," << at.y;
            if (At(at.x, at.y) == kMark) {
                std::lock_guard<std::mutex> hold(buffer_.lock());
                plat::Dc(buffer_.surface()).FillSolidRect({at.x, at.y, at.x + 1, at.y + 1}, before);
            }
        }
        // The same cell drawn whole, by a renderer that knows nothing of it.
        ch.blink = blink;
        plat::BackBuffer whole;
        okarin::CLayoutRenderer fresh(session_, whole);
        fresh.DrawChannel(5);
        for (int cell = 0; cell < layout.CellCount(); ++cell) {
            if (layout.GetCellCamera(cell) != 5) continue;
            const okarin::CellRect r = okarin::LayoutModel::Cell(layout.GetLayout(), cell);
            int wrong = 0;
            std::lock_guard<std::mutex> hold(whole.lock());
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    if (At(x, y) != whole.surface().PixelAt(x, y) && ++wrong <= 3)
                        ADD_FAILURE() << "cell " << cell << " differs at " << x << "," << y;
            EXPECT_EQ(wrong, 0) << "cell " << cell;
        }
    }
}

}  // namespace
