// Panes drawn again only where their frames changed look exactly as panes drawn whole: after
// every step of playing, pausing, zooming, changing the layout, adjusting the brightness and
// jumping back, the video surface is compared with one on which every pane is drawn whole.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <array>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "viewer/playback/pane_repaint.h"
#include "viewer_window_fixture.h"

using namespace kova_test;

namespace {

constexpr int kSurfaceLeft = 14, kSurfaceTop = 12;  // the video area in the window

// Pane `e` drawn whole, its picture stretched over it and its three texts over that.
void DrawWholePane(plat::Surface& video, const PlaybackEntry& e) {
    plat::Dc dc(video);
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 5, 600});
    dc.SetBkMode(plat::TRANSPARENT);
    const int x = e.paneX - kSurfaceLeft, y = e.paneY - kSurfaceTop, w = e.paneWidth, h = e.paneHeight;
    dc.SetClipRect({x, y, x + w, y + h});
    dc.StretchRgb({x, y, x + w, y + h}, e.zoomWidth, e.zoomHeight,
                  e.Picture() + (static_cast<size_t>(e.zoomY) * kPanePictureWidth + e.zoomX) * 3,
                  kPanePictureWidth * 3);
    dc.SetTextColor(plat::Rgb(0, 0, 255));
    dc.DrawFrameText(e.label, {x, y, x + 100, y + 31}, plat::DT_LEFT);
    dc.DrawFrameText(FrameTimeText(e.header), {x - 25, y + h - 18, x + 113, y + h + 13}, plat::DT_CENTER);
    dc.SetTextColor(plat::Rgb(255, 0, 0));
    dc.DrawFrameText(PositionText(e.currentFrame, e.frameCount), {x + w - 50, y + h - 18, x + w, y + h + 13},
                     plat::DT_CENTER);
}

class PaneRepaintTest : public ViewerWindowTest {
protected:
    // Every pixel of the window's video surface against every pane drawn whole.
    void ExpectWholeRedraws(CZARViewerWnd& w, const std::string& step) {
        SCOPED_TRACE(step);
        plat::Surface want(640, 480, plat::Rgb(0, 0, 0));
        for (int i = 0; i < CPlaybackManager::kEntries; ++i) {
            const PlaybackEntry& e = w.Manager().Entry(i);
            if (e.reader && e.shown) DrawWholePane(want, e);
        }
        const QImage& got = w.VideoSurface().image();
        int wrong = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                if (got.pixel(x, y) != want.image().pixel(x, y) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got.pixel(x, y) << " drawn, "
                                  << want.image().pixel(x, y) << " whole";
        EXPECT_EQ(wrong, 0);
    }
    void Ticks(CZARViewerWnd& w, int n, const std::string& step) {
        for (int t = 0; t < n; ++t) {
            w.OnTimer(CZARViewerWnd::kClockTimer);
            ExpectWholeRedraws(w, step + " " + std::to_string(t));
        }
    }
};

TEST_F(PaneRepaintTest, PanesDrawnByTheirChangesLookAsPanesDrawnWhole) {
    CZARViewerWnd& w = Start();
    OpenRecordings(16);
    ExpectWholeRedraws(w, "opened");
    // Sixteen panes at half size, through delta frames and the next key frames.
    w.OnCommand(CZARViewerWnd::kPlay);
    Ticks(w, 8, "sixteen");
    // Paused: the same frames drawn again.
    w.OnCommand(CZARViewerWnd::kPause);
    w.DrawPanes();
    ExpectWholeRedraws(w, "paused");
    // One pane zoomed in to a part that does not scale evenly, then played on.
    PlaybackEntry& third = w.Manager().Entry(2);
    third.zoomX = 13;
    third.zoomY = 7;
    third.zoomWidth = 200;
    third.zoomHeight = 150;
    w.DrawPanes();
    ExpectWholeRedraws(w, "zoomed");
    w.OnCommand(CZARViewerWnd::kPlay);
    Ticks(w, 3, "zoomed");
    // Four panes at full size, then one enlarged.
    w.OnCommand(235);
    ExpectWholeRedraws(w, "four");
    Ticks(w, 2, "four");
    w.OnCommand(234);
    ExpectWholeRedraws(w, "one");
    Ticks(w, 2, "one");
    // A redraw with the brightness moved, then the frames after it.
    w.OnCommand(236);
    Ticks(w, 1, "nine");
    // A click far right on the brightness track redraws the panes once, adjusted.
    QTest::mouseClick(w.BrightnessSlider().widget(), Qt::LeftButton, {}, QPoint(115, 8));
    QCoreApplication::processEvents();
    ASSERT_GT(w.BrightnessSlider().GetPos(), 200);
    ExpectWholeRedraws(w, "adjusted");
    Ticks(w, 2, "after the adjusted one");
    // Back to the start and on: rebuilt from key frames.
    w.OnCommand(CZARViewerWnd::kToStart);
    ExpectWholeRedraws(w, "back at the start");
    w.OnCommand(CZARViewerWnd::kPlay);
    Ticks(w, 3, "from the start");
}

}  // namespace
