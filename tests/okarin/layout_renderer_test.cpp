// What the renderer draws into the video area's buffer: the alarm frame that blinks by bit 9
// of the tick count in every cell showing the channel, the selection frames, and the status
// text over the last picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "tests/okarin/fake_session_host.h"
#include "tests/okarin/reply_bytes.h"
#include "webcontrol/viewer/layout_renderer.h"
#include "webcontrol/viewer/session/video_link.h"

namespace {

using namespace okarin_test;

constexpr plat::COLORREF kRed = plat::Rgb(0xFF, 0x32, 0x32);
constexpr plat::COLORREF kGreen = plat::Rgb(0x32, 0xFF, 0x32);
constexpr plat::COLORREF kBlue = plat::Rgb(0x32, 0x32, 0xFF);
constexpr plat::COLORREF kWhite = plat::Rgb(0xFF, 0xFF, 0xFF);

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
    bool AnyPixel(int l, int t, int r, int b, plat::COLORREF colour) {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x)
                if (At(x, y) == colour) return true;
        return false;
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
        EXPECT_TRUE(AnyPixel(4, 4, 150, 20, plat::Rgb(0, 0xFF, 0))) << c.text;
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

}  // namespace
