// The viewer's main window driven as a person does: the controls, the pictures drawn into
// the panes, play, pause and the jog areas, the pane click and drag, the brightness slider,
// a file given at the start, and the settings written back at the end.
#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include "lib/skin/skin_button.h"
#include "platform/draw/surface.h"
#include "platform/profile/profile.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer.h"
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
    const uint8_t* shown = w.Manager().Entry(0).frameBuffer;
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
    EXPECT_EQ(script.shown()[0].text, "Open File error");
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
