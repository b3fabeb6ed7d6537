// The viewer's main window driven as a person does: the controls, the pictures drawn into
// the panes, play, pause and the jog areas, the pane click and drag, the brightness slider,
// a file given at the start, and the settings written back at the end.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cstdlib>
#include <cstring>

#include "lib/skin/skin_button.h"
#include "lib/pictures/image_helpers.h"
#include "platform/draw/dc.h"
#include "platform/draw/surface.h"
#include "platform/profile/profile.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer.h"
#include "tests/channels/jpeg_file_maker.h"
#include "viewer/window/viewer_skin_layout.h"
#include "viewer_day_files.h"
#include "viewer_window_fixture.h"

namespace {

using namespace kova_test;

// A click on a control; its command, posted to the window, is run before this returns.
void Click(plat::Wnd* control, QPoint at = {}) {
    ASSERT_NE(control, nullptr);
    QWidget* widget = control->widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    QCoreApplication::processEvents();
}

TEST_F(ViewerWindowTest, EveryControlIsMadeFromTheSkin) {
    CZARViewerWnd& w = Start();
    for (const auto& b : viewer_skin::kButtons) EXPECT_NE(w.ChildById(b.id), nullptr) << b.id;
    for (int id : {125, 204, 126}) EXPECT_NE(w.ChildById(id), nullptr) << id;
    EXPECT_EQ(w.SpeedLabel(), "15X");
    EXPECT_FALSE(w.PositionSlider().IsWindowEnabled()) << "nothing to position in yet";
    for (int id : viewer_skin::kCameraButtons) EXPECT_FALSE(w.ChildById(id)->IsWindowEnabled()) << id;
    EXPECT_EQ(w.BrightnessSlider().GetPos(), 128);
    EXPECT_EQ(w.ChildById(115)->ToolTipText(), "Play");
}

TEST_F(ViewerWindowTest, ThePanesShowTheRecordedPictures) {
    CZARViewerWnd& w = Start();
    OpenRecordings(4);
    ASSERT_EQ(w.View().paneCount, 4);
    QImage shot = Grab(w);
    for (int k = 0; k < 4; ++k) EXPECT_LE(PaneDifference(shot, w.Manager().Entry(k), ReaderPicture(k, 0)), 2) << k;

    // Three ticks of the clock later every pane shows frame 3.
    Click(w.Button(115));
    ASSERT_TRUE(w.Clock().Playing());
    for (int i = 0; i < 3; ++i) w.OnTimer(CZARViewerWnd::kClockTimer);
    shot = Grab(w);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(w.Manager().Entry(k).currentFrame, 3);
        EXPECT_LE(PaneDifference(shot, w.Manager().Entry(k), ReaderPicture(k, 3)), 2) << k;
    }
    EXPECT_EQ(w.Manager().Entry(0).overlayText, "09/06 12:00:03");
}

TEST_F(ViewerWindowTest, PlayPauseBackToStartAndTheJogAreas) {
    CZARViewerWnd& w = Start();
    OpenRecordings(2);
    Click(w.Button(115));
    EXPECT_TRUE(w.Clock().Playing());
    for (int i = 0; i < 4; ++i) w.OnTimer(CZARViewerWnd::kClockTimer);
    EXPECT_EQ(w.Manager().Entry(1).currentFrame, 4);
    Click(w.Button(118));
    EXPECT_FALSE(w.Clock().Playing());
    w.OnTimer(CZARViewerWnd::kClockTimer);
    EXPECT_EQ(w.Manager().Entry(1).currentFrame, 4) << "paused";
    EXPECT_GT(w.PositionSlider().GetPos(), 0);

    Click(w.Button(119));
    EXPECT_FALSE(w.Clock().Playing());
    EXPECT_EQ(w.Manager().Entry(1).currentFrame, 0);
    EXPECT_EQ(w.Clock().Clock(), w.Manager().RangeStart());
    EXPECT_EQ(w.PositionSlider().GetPos(), 0);

    // Holding the button on a jog area plays in its direction; letting go pauses.
    QWidget* window = w.widget();
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(765, 250));
    EXPECT_TRUE(w.Clock().Playing());
    EXPECT_EQ(w.Clock().GetDirection(), CPlaybackClock::kForward);
    w.OnTimer(CZARViewerWnd::kClockTimer);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(765, 250));
    EXPECT_FALSE(w.Clock().Playing());
    EXPECT_EQ(w.Manager().Entry(1).currentFrame, 1);
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(690, 250));
    EXPECT_TRUE(w.Clock().Playing());
    EXPECT_EQ(w.Clock().GetDirection(), CPlaybackClock::kBackward);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(690, 250));
    EXPECT_FALSE(w.Clock().Playing());
}

TEST_F(ViewerWindowTest, ClickingAPaneShowsItAloneAndDraggingExchangesPanes) {
    CZARViewerWnd& w = Start();
    OpenRecordings(4);
    QWidget* window = w.widget();
    // Pane 3 (entry 2) alone in the whole video area, then back to four.
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(14 + 160, 252 + 120));
    EXPECT_EQ(w.View().paneCount, 1);
    EXPECT_EQ(w.Manager().Entry(0).label, "CH3");
    QImage shot = Grab(w);
    const std::vector<uint8_t> third = ReaderPicture(2, 0);
    // At twice the size, the middle of each 2x2 block is the source pixel.
    for (int y : {40, 120, 200})
        for (int x : {20, 160, 300}) {
            const QRgb px = shot.pixel(14 + 2 * x, 12 + 2 * y);
            EXPECT_NEAR(qRed(px), third[(y * 320 + x) * 3], 24) << x << "," << y;
        }
    QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(300, 300));
    EXPECT_EQ(w.View().paneCount, 4);
    EXPECT_EQ(w.Manager().Entry(0).label, "CH3");
    EXPECT_EQ(w.Manager().Entry(2).label, "CH1");

    // Pane 2 dragged onto pane 4.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(334 + 100, 12 + 100));
    QTest::mouseMove(window, QPoint(334 + 60, 252 + 60));
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(334 + 60, 252 + 60));
    EXPECT_EQ(w.View().paneCount, 4);
    EXPECT_EQ(w.Manager().Entry(1).label, "CH4");
    EXPECT_EQ(w.Manager().Entry(3).label, "CH2");
    EXPECT_EQ(w.Manager().Entry(3).channel, 2);
    shot = Grab(w);
    EXPECT_LE(PaneDifference(shot, w.Manager().Entry(3), ReaderPicture(1, 0)), 2);

    // A layout button lays the same files out again.
    Click(w.Button(241));
    EXPECT_EQ(w.View().paneCount, 16);
    EXPECT_EQ(w.Manager().Entry(0).paneWidth, 160);
}

TEST_F(ViewerWindowTest, BrightnessAdjustsOneRedrawOnly) {
    CZARViewerWnd& w = Start();
    OpenRecordings(4);
    const std::vector<uint8_t> decoded = ReaderPicture(0, 0);
    // A click far right on the brightness track.
    Click(&w.BrightnessSlider(), QPoint(115, 8));
    const int bright = w.BrightnessSlider().GetPos();
    ASSERT_GT(bright, 200);
    const uint8_t* shown = w.Manager().Entry(0).Picture();
    const int i = (100 * 320 + 100) * 3;
    EXPECT_EQ(shown[i], std::min(255, decoded[i] + bright - 128));
    EXPECT_GT(PaneDifference(Grab(w), w.Manager().Entry(0), decoded), 40);
    // The next drawing for any other reason shows the picture as decoded.
    Click(w.Button(235));
    EXPECT_LE(PaneDifference(Grab(w), w.Manager().Entry(0), decoded), 2);
}

TEST_F(ViewerWindowTest, AFileGivenAtTheStartOpensAlone) {
    settings_.openFile = true;
    settings_.fileToOpen = Recording(4, 30);
    CZARViewerWnd& w = Start();
    EXPECT_EQ(w.Manager().CountOpen(), 1);
    EXPECT_EQ(w.View().paneCount, 1);
    EXPECT_TRUE(w.PositionSlider().IsWindowEnabled());
    EXPECT_TRUE(w.ChildById(213)->IsWindowEnabled());
    EXPECT_FALSE(w.ChildById(214)->IsWindowEnabled());
    EXPECT_EQ(w.Clock().Clock(), w.Manager().RangeStart());
    EXPECT_EQ(w.Manager().Entry(0).channel, 5);
}

TEST_F(ViewerWindowTest, AFileThatCannotBeOpenedIsToldAndNothingOpens) {
    settings_.openFile = true;
    settings_.fileToOpen = dir_.file("notes(CH1).QDR");
    ASSERT_TRUE(WriteWholeFile(settings_.fileToOpen, "just some notes"));
    plat::ModalScript script;
    script.MessageBox(0, plat::IDOK);
    CZARViewerWnd& w = Start();
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text,
              "Open File error\n\n" + settings_.fileToOpen +
                  " is no recording this viewer can read (damaged, or a file of another kind).");
    EXPECT_EQ(w.Manager().CountOpen(), 0);
    EXPECT_FALSE(w.PositionSlider().IsWindowEnabled());
}

TEST_F(ViewerWindowTest, AClickOnTheLogoOpensTheAboutBox) {
    CZARViewerWnd& w = Start();
    plat::ModalScript script;
    script.Dialog(kova_viewer::IDD_ABOUTBOX, plat::IDOK);
    QTest::mouseClick(w.widget(), Qt::LeftButton, {}, QPoint(730, 80));
    EXPECT_EQ(script.pending(), 0u);
    // Outside the logo, and on the panel beside it, nothing opens.
    QTest::mouseClick(w.widget(), Qt::LeftButton, {}, QPoint(730, 112));
    EXPECT_EQ(script.shown().size(), 1u);
}

// A pane drawn as the window drew it before it stretched its pictures straight and kept its
// texts: the picture window copied out as a DIB and stretched, the texts through the painter.
void DrawPaneTheFirstWay(plat::Surface& video, const PlaybackEntry& e) {
    plat::Dc dc(video);
    dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 5, 600});
    dc.SetBkMode(plat::TRANSPARENT);
    const int zw = e.zoomWidth, zh = e.zoomHeight;
    std::vector<uint8_t> window(static_cast<size_t>(zw) * zh * 3), dib(window.size());
    for (int y = 0; y < zh; ++y)
        std::memcpy(&window[static_cast<size_t>(y) * zw * 3],
                    e.Picture() + (static_cast<size_t>(e.zoomY + y) * kPanePictureWidth + e.zoomX) * 3,
                    static_cast<size_t>(zw) * 3);
    RgbToDib24(zw, zh, window.data(), dib.data());
    const int x = e.paneX - 14, y = e.paneY - 12, w = e.paneWidth, h = e.paneHeight;
    dc.SetClipRect({x, y, x + w, y + h});
    dc.StretchDib({x, y, x + w, y + h}, zw, zh, dib.data());
    dc.SetTextColor(plat::Rgb(0, 0, 255));
    dc.DrawText(e.label, {x, y, x + 100, y + 31}, plat::DT_LEFT);
    dc.DrawText(FrameTimeText(e.header), {x - 25, y + h - 18, x + 113, y + h + 13}, plat::DT_CENTER);
    dc.SetTextColor(plat::Rgb(255, 0, 0));
    dc.DrawText(PositionText(e.currentFrame, e.frameCount), {x + w - 50, y + h - 18, x + w, y + h + 13},
                plat::DT_CENTER);
}

TEST_F(ViewerWindowTest, PanesLookAsTheyDidInEveryLayoutAndZoom) {
    CZARViewerWnd& w = Start();
    OpenRecordings(16);
    w.OnCommand(CZARViewerWnd::kPlay);
    for (int tick = 0; tick < 3; ++tick) w.OnTimer(CZARViewerWnd::kClockTimer);
    struct Case {
        int layout, zoomX, zoomY, zoomWidth, zoomHeight;
    };
    std::vector<Case> cases;
    for (int id = kFirstLayoutId; id <= kLastLayoutId; ++id) cases.push_back({id, 0, 0, 320, 240});
    cases.push_back({235, 20, 10, 160, 120});   // four, the first zoomed in
    cases.push_back({234, 100, 60, 200, 150});  // one, zoomed and panned
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " zoom " << c.zoomWidth << " at " << c.zoomX);
        PlaybackEntry& first = w.Manager().Entry(0);
        first.zoomX = c.zoomX;
        first.zoomY = c.zoomY;
        first.zoomWidth = c.zoomWidth;
        first.zoomHeight = c.zoomHeight;
        w.OnCommand(c.layout);
        ASSERT_GT(w.View().paneCount, 0);
        // The same pictures drawn again, then compared pane by pane with the first way's drawing.
        plat::Surface want(640, 480, plat::Rgb(0, 0, 0));
        for (int i = 0; i < w.View().paneCount; ++i) DrawPaneTheFirstWay(want, w.Manager().Entry(i));
        const QImage& got = w.VideoSurface().image();
        // The pictures are the same to the bit; an anti-aliased edge of a text may round one
        // step the other way.
        int wrong = 0;
        for (int i = 0; i < w.View().paneCount; ++i) {
            const PlaybackEntry& e = w.Manager().Entry(i);
            const int right = std::min(e.paneX - 14 + e.paneWidth, 640), bottom = std::min(e.paneY - 12 + e.paneHeight, 480);
            for (int y = e.paneY - 12; y < bottom; ++y)
                for (int x = e.paneX - 14; x < right; ++x) {
                    const QRgb a = got.pixel(x, y), b = want.image().pixel(x, y);
                    const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                               std::abs(qBlue(a) - qBlue(b))});
                    if (most > 1 && ++wrong <= 3)
                        ADD_FAILURE() << "pane " << i << " pixel " << x << "," << y << ": " << std::hex << a
                                      << " drawn, " << b << " before";
                }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// A pane whose file starts after the time shown is empty: not the picture it showed before,
// no time, and the start of its file as its position.
TEST_F(ViewerWindowTest, APaneBeforeItsFileStartsIsEmpty) {
    CZARViewerWnd& w = Start();
    ASSERT_EQ(w.Manager().OpenFile(Recording(0)), 0);  // 12:00:00 to 12:00:11
    const std::string later = dir_.file("20040906(CH2).QDR");
    ASSERT_TRUE(MakeRecording(later, 6, 6, [](int n) { return TestTime(6 + n); }));  // from 12:00:06
    ASSERT_EQ(w.Manager().OpenFile(later), 1);
    w.ShowOpenedFiles(w.Manager().RangeStart());
    // The slider clicked at its end, where the second pane shows its last picture, then at
    // its start.
    Click(&w.PositionSlider(), QPoint(488, 5));
    const PlaybackEntry& e = w.Manager().Entry(1);
    ASSERT_EQ(e.currentFrame, 5);
    Click(&w.PositionSlider(), QPoint(0, 5));
    ASSERT_EQ(w.Clock().Clock(), w.Manager().RangeStart());
    ASSERT_EQ(e.currentFrame, -1);
    EXPECT_EQ(e.overlayText, "");

    plat::Surface want(640, 480, plat::Rgb(0, 0, 0));
    const int x = e.paneX - 14, y = e.paneY - 12, pw = e.paneWidth, ph = e.paneHeight;
    {
        plat::Dc dc(want);
        dc.SelectFont(plat::Font{"Microsoft Sans Serif", 13, 5, 600});
        dc.SetBkMode(plat::TRANSPARENT);
        dc.SetClipRect({x, y, x + pw, y + ph});
        dc.SetTextColor(plat::Rgb(0, 0, 255));
        dc.DrawText("CH2", {x, y, x + 100, y + 31}, plat::DT_LEFT);
        dc.SetTextColor(plat::Rgb(255, 0, 0));
        dc.DrawText("0.000%", {x + pw - 50, y + ph - 18, x + pw, y + ph + 13}, plat::DT_CENTER);
    }
    int wrong = 0;
    for (int py = y; py < y + ph; ++py)
        for (int px = x; px < x + pw; ++px) {
            const QRgb a = w.VideoSurface().image().pixel(px, py), b = want.image().pixel(px, py);
            const int most = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                       std::abs(qBlue(a) - qBlue(b))});
            if (most > 1) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
    // The first pane, at its first frame, shows it.
    ExpectPaneShowsItsFrame(Grab(w), w.Manager().Entry(0));
}

// The date, time and speed stand on black boxes of their own size, inside the black status
// box of the right-hand panel: nothing right of that box, on the panel's frame, is black.
TEST_F(ViewerWindowTest, TheStatusTextsStayInsideThePanel) {
    CZARViewerWnd& w = Start();
    Click(w.Button(193));  // the widest speed label, "1/4X"
    ASSERT_EQ(w.SpeedLabel(), "1/4X");
    const QImage shot = Grab(w);
    int black = 0, light = 0;
    for (int y = 310; y < 345; ++y)
        for (int x = 678; x < 800; ++x) {
            const QRgb p = shot.pixel(x, y);
            if (x >= 792) black += (p & 0xFFFFFF) == 0;
            light += qGreen(p) > 150;
        }
    EXPECT_EQ(black, 0) << "black past the panel's status box";
    EXPECT_GT(light, 100) << "no status texts";
}

TEST_F(ViewerWindowTest, OnlyALogoOfItsOwnSizeIsDrawn) {
    CZARViewerWnd& w = Start();
    using viewer_skin::kLogoX, viewer_skin::kLogoY, viewer_skin::kLogoWidth, viewer_skin::kLogoHeight;
    const QImage before = Grab(w);
    struct Case {
        const char* name;
        int width, height, components;
        bool taken;
    } cases[] = {
        {"its own size", 96, 54, 3, true}, {"one column more", 97, 54, 3, false}, {"one row less", 96, 53, 3, false},
        {"a whole frame", 640, 480, 3, false}, {"grey", 96, 54, 1, false},    {"missing", 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir_.file(std::string(c.name) + ".jpg");
        if (c.width > 0) {
            ASSERT_TRUE(WriteUniformJpeg(path, c.width, c.height, c.components, 200, 40, 90));
        }
        EXPECT_EQ(w.LoadLogo(path), c.taken);
        EXPECT_EQ(w.HasLogo(), c.taken);
        w.InvalidateRect({0, 0, viewer_skin::kWidth, viewer_skin::kHeight});
        const QImage shown = Grab(w);
        // Every pixel of the logo's place: the picture where one was taken, else the panel as it was.
        int worst = 0;
        for (int y = kLogoY; y < kLogoY + kLogoHeight; ++y)
            for (int x = kLogoX; x < kLogoX + kLogoWidth; ++x) {
                const QRgb want = c.taken ? qRgb(200, 40, 90) : before.pixel(x, y);
                const QRgb px = shown.pixel(x, y);
                worst = std::max({worst, std::abs(qRed(px) - qRed(want)), std::abs(qGreen(px) - qGreen(want)),
                                  std::abs(qBlue(px) - qBlue(want))});
            }
        EXPECT_LE(worst, 3);
        // Nothing beside it changed.
        EXPECT_EQ(shown.pixel(kLogoX - 1, kLogoY + 10), before.pixel(kLogoX - 1, kLogoY + 10));
        EXPECT_EQ(shown.pixel(kLogoX + 10, kLogoY + kLogoHeight), before.pixel(kLogoX + 10, kLogoY + kLogoHeight));
    }
    // A damaged picture of the right size is not half shown.
    const std::string damaged = dir_.file("damaged.jpg");
    ASSERT_TRUE(WriteUniformJpeg(damaged, 96, 54, 3, 1, 2, 3));
    const std::string bytes = ReadWholeFile(damaged);
    ASSERT_TRUE(WriteWholeFile(damaged, bytes.substr(0, bytes.size() / 2)));
    EXPECT_FALSE(w.LoadLogo(damaged));
    EXPECT_FALSE(w.HasLogo());
}

TEST_F(ViewerWindowTest, BrightnessOverAPaneWhoseHeaderClaimsAnotherSize) {
    // Old-format files whose first record says another picture size: the pane's picture is not
    // decoded, and the adjustment stays inside the pane's buffer whatever the header said.
    CZARViewerWnd& w = Start();
    const std::vector<uint8_t> small = TestRgb(160, 120, 1);
    struct Case {
        int width, height;
        size_t adjusted;  // bytes the adjustment may change
    } cases[] = {{160, 120, 160 * 120 * 3}, {160, 480, kPanePictureBytes}, {640, 480, 0}};
    for (const Case& c : cases) {
        const std::string path = dir_.file("20040906(CH" + std::to_string(c.width * 1000 + c.height) + ").QDR");
        ASSERT_TRUE(WriteDayFile(path, Qd10Bytes({{c.width, c.height, BaseTime(), JpegOf(small, 160, 120)}})));
        const int entry = w.Manager().OpenFile(path);
        ASSERT_GE(entry, 0);
        EXPECT_EQ(w.Manager().Entry(entry).pictureWidth, 0);
    }
    w.ShowOpenedFiles(w.Manager().RangeStart());
    Click(&w.BrightnessSlider(), QPoint(115, 8));
    const int lift = w.BrightnessSlider().GetPos() - 128;
    ASSERT_GT(lift, 60);
    // The buffers were black: what the header's size covers is lifted, and nothing else.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(std::to_string(cases[k].width) + "x" + std::to_string(cases[k].height));
        const uint8_t* shown = w.Manager().Entry(k).Picture();
        const size_t n = cases[k].adjusted;
        if (n > 0) {
            EXPECT_EQ(shown[0], lift);
            EXPECT_EQ(shown[n - 1], lift);
        }
        if (n < kPanePictureBytes) {
            EXPECT_EQ(shown[n], 0);
        }
    }
}

TEST_F(ViewerWindowTest, TheSlidersAreWrittenBackOnlyWithAutoSave) {
    for (int autoSave : {1, 0}) {
        SCOPED_TRACE(autoSave);
        plat::Profile profile(ViewerSettings::kProfileKey);
        ASSERT_TRUE(profile.WriteInt("QDViewer", "Bright", 100));
        settings_.autoSave = autoSave;
        settings_.brightness = 100;
        CZARViewerWnd& w = Start();
        Click(&w.BrightnessSlider(), QPoint(115, 8));
        const int moved = w.BrightnessSlider().GetPos();
        w.DestroyWindow();
        EXPECT_EQ(settings_.brightness, moved);
        EXPECT_EQ(profile.GetInt("QDViewer", "Bright", -1), autoSave ? moved : 100);
        EXPECT_EQ(profile.GetInt("QDViewer", "Speed", -1), autoSave ? 1 : -1);
        profile.DeleteValue("QDViewer", "Speed");
    }
}

}  // namespace
