// The main window's commands driven by clicks on its buttons and panes: zoom with the camera
// select, panning by drag, zoom off; the speed buttons; the camera buttons; the position
// slider; the exit question; a command for one camera with nothing open.
#include <unistd.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QCursor>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QWidget>

#include "lib/skin/skin_button.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "viewer_window_fixture.h"

namespace {

using namespace kova_test;

void ClickControl(plat::Wnd* control, QPoint at = {}) {
    ASSERT_NE(control, nullptr);
    QWidget* widget = control->widget();
    QTest::mouseClick(widget, Qt::LeftButton, {}, at.isNull() ? widget->rect().center() : at);
    QCoreApplication::processEvents();
}

// The camera select answered with the entry at `position` of its list.
void ChooseCamera(plat::ModalScript& script, int position) {
    script.Dialog(kovaviewer::IDD_CAMERA_SELECT, [position](plat::Dialog& d) {
        for (int i = 0; i < position; ++i) QTest::keyClick(d.GetDlgItem(kovaviewer::IDC_CAMERA_LIST), Qt::Key_Down);
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
}

struct Zoom {
    int x, y, w, h;
    bool operator==(const Zoom&) const = default;
};
Zoom ZoomOf(const PlaybackEntry& e) { return {e.zoomX, e.zoomY, e.zoomWidth, e.zoomHeight}; }
std::ostream& operator<<(std::ostream& o, const Zoom& z) { return o << z.x << "," << z.y << " " << z.w << "x" << z.h; }

TEST_F(ViewerWindowTest, ZoomOnTheChosenCameraPanAndOff) {
    CZARViewerWnd& w = Start();
    OpenRecordings(4);
    plat::ModalScript script;
    ChooseCamera(script, 1);
    ClickControl(w.Button(124));  // zoom in: the camera is asked once
    const PlaybackEntry& e = w.Manager().Entry(1);
    EXPECT_EQ(ZoomOf(e), (Zoom{0, 0, 280, 210}));
    for (int i = 0; i < 3; ++i) ClickControl(w.Button(124));
    EXPECT_EQ(ZoomOf(e), (Zoom{0, 0, 160, 120}));
    EXPECT_EQ(ZoomOf(w.Manager().Entry(0)), (Zoom{0, 0, 320, 240}));

    // A drag over the pane moves the window: 10 left and 5 up count twice at this step.
    QWidget* window = w.widget();
    const QPoint at(e.paneX + 100, e.paneY + 100);
    QTest::mousePress(window, Qt::LeftButton, {}, at);
    // While the picture is dragged about, the pointer is the four-headed arrow.
    EXPECT_EQ(window->cursor().shape(), Qt::SizeAllCursor);
    QTest::mouseMove(window, at + QPoint(-10, -5));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at + QPoint(-10, -5));
    EXPECT_EQ(window->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(ZoomOf(e), (Zoom{20, 10, 160, 120}));
    EXPECT_EQ(w.View().paneCount, 4) << "a click while zoomed is no pane gesture";

    ClickControl(w.Button(123));  // zoom out keeps the corner
    EXPECT_EQ(ZoomOf(e), (Zoom{20, 10, 200, 150}));
    ClickControl(w.Button(128));  // zoom off
    EXPECT_EQ(ZoomOf(e), (Zoom{0, 0, 320, 240}));
    EXPECT_EQ(script.pending(), 0u);

    // Disengaged: the next zoom asks again, and Cancel leaves every pane whole.
    script.Dialog(kovaviewer::IDD_CAMERA_SELECT, plat::IDCANCEL);
    ClickControl(w.Button(124));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ZoomOf(w.Manager().Entry(i)), (Zoom{0, 0, 320, 240})) << i;
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(ViewerWindowTest, SpeedButtonsSetTheLabel) {
    CZARViewerWnd& w = Start();
    EXPECT_EQ(w.SpeedLabel(), "15X");
    ClickControl(w.Button(193));
    EXPECT_EQ(w.SpeedLabel(), "1/4X");
    ClickControl(w.Button(198));
    EXPECT_EQ(w.SpeedLabel(), "8X");
}

TEST_F(ViewerWindowTest, CameraButtonsFindTheirCamera) {
    CZARViewerWnd& w = Start();
    OpenRecordings(3);
    ClickControl(w.Button(215));  // camera 3
    EXPECT_EQ(w.View().paneCount, 1);
    EXPECT_EQ(w.Manager().Entry(0).label, "CH3");
    // Button 4 stands for entry 4, which has no file; its command finds no camera 4 and
    // brings the first free entry forward: the single pane shows nothing.
    EXPECT_FALSE(w.Button(216)->IsWindowEnabled());
    w.OnCommand(216);
    EXPECT_EQ(w.Manager().Entry(0).reader, nullptr);
    EXPECT_EQ(w.View().paneCount, 1);
}

TEST_F(ViewerWindowTest, PositionSliderMovesEveryPaneToItsFrameOfThatTime) {
    CZARViewerWnd& w = Start();
    OpenRecordings(2);
    ClickControl(&w.PositionSlider(), QPoint(400, 5));
    const int position = w.PositionSlider().GetPos();
    ASSERT_GT(position, 0);
    EXPECT_EQ(w.Clock().Clock(), w.Clock().RangeStart() + position);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(w.Manager().Entry(i).currentFrame, w.Manager().FindFrameByTime(i, w.Clock().Clock())) << i;
}

// The slider counts seconds from the range start, as moving it does: opening at a begin time
// puts it at that many seconds (held to the range), and every pane at its frame of that time.
TEST_F(ViewerWindowTest, OpeningThroughTheDialogPutsTheSliderAtTheBeginTime) {
    CZARViewerWnd& w = Start();
    for (int k = 0; k < 2; ++k) Recording(k);  // 12:00:00 to 12:00:11
    const int64_t start = plat::SystemTimeToTime(TestTime(0));
    struct Case {
        int64_t begin;
        int seconds;  // into the range, where the clock and the slider land
    } cases[] = {{start + 5, 5}, {start, 0}, {start - 30, 0}, {start + 11, 11}, {start + 600, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.begin - start);
        OpenAllThroughDialog(w, dir_.path(), c.begin, 2);
        ASSERT_EQ(w.Manager().CountOpen(), 2);
        EXPECT_EQ(w.Clock().Clock(), start + c.seconds);
        EXPECT_EQ(w.PositionSlider().GetPos(), c.seconds);
        for (int i = 0; i < 2; ++i) EXPECT_EQ(w.Manager().Entry(i).currentFrame, c.seconds) << i;
    }
    // The thumb dragged to the far end is the last second of the recordings.
    OpenAllThroughDialog(w, dir_.path(), start + 5, 2);
    ASSERT_EQ(w.Clock().Clock(), start + 5);
    QWidget* slider = w.PositionSlider().widget();
    const QPoint middle(slider->width() / 2, slider->height() / 2);
    QTest::mousePress(slider, Qt::LeftButton, {}, middle);
    QTest::mouseMove(slider, QPoint(slider->width() + 40, middle.y()));
    QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(slider->width() + 40, middle.y()));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Clock().Clock(), start + 11);
    for (int i = 0; i < 2; ++i) EXPECT_EQ(w.Manager().Entry(i).currentFrame, 11) << i;
}

// The day's later file of a camera and a file named in lower case open through the dialog,
// each from its own path, next to the camera's first file.
TEST_F(ViewerWindowTest, EveryDayFileOfTheDayOpensThroughTheDialog) {
    CZARViewerWnd& w = Start();
    const std::vector<std::string> files = {dir_.file("20040906(CH1).QDR"), dir_.file("20040906(CH1)_2.QDR"),
                                            dir_.file("20040906(CH2).qdr")};
    for (const std::string& f : files) ASSERT_TRUE(MakeRecording(f, 12, 6));
    OpenAllThroughDialog(w, dir_.path(), plat::SystemTimeToTime(TestTime(0)), 3);
    ASSERT_EQ(w.Manager().CountOpen(), 3);
    std::vector<std::string> opened;
    for (int i = 0; i < 3; ++i) opened.push_back(w.Manager().Entry(i).reader->GetFileName());
    EXPECT_EQ(opened, files);
    EXPECT_EQ(w.Manager().Entry(1).channel, 1);
    EXPECT_EQ(w.Manager().Entry(2).label, "CH2");
}

// A link named like a day file is listed (it leads to one) but not followed, and the message
// says so; the other files open.
TEST_F(ViewerWindowTest, ALinkedDayFileIsRefusedWithItsReason) {
    CZARViewerWnd& w = Start();
    TempDir elsewhere;
    const std::string target = elsewhere.file("20040906(CH2).QDR");
    ASSERT_TRUE(MakeRecording(target, 12, 6));
    const std::string link = dir_.file("20040906(CH2).QDR");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    Recording(0);
    const std::vector<plat::ModalRequest> shown = OpenAllThroughDialog(
        w, dir_.path(), plat::SystemTimeToTime(TestTime(0)), 2,
        [](plat::ModalScript& script) { script.MessageBox(0, plat::IDOK); });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].text, "Open File error\n\n" + link +
                                 " is a symbolic link, which the viewer does not follow: open the file it links to.");
    EXPECT_EQ(w.Manager().CountOpen(), 1);
    EXPECT_EQ(w.Manager().Entry(0).label, "CH1");
}

// The browse button of the open-recordings dialog shows the library's folder icon alone: a
// folder in colour, not three grey dots that read as the text "...".
TEST_F(ViewerWindowTest, TheBrowseButtonShowsItsIconAlone) {
    CZARViewerWnd& w = Start();
    plat::ModalScript script;
    script.Dialog(kovaviewer::IDD_RECORD_OPEN, [](plat::Dialog& d) {
        auto* browse = qobject_cast<QPushButton*>(d.GetDlgItem(kovaviewer::IDC_RECORD_BROWSE));
        ASSERT_NE(browse, nullptr);
        EXPECT_FALSE(browse->icon().isNull());
        EXPECT_EQ(browse->text().toStdString(), "");
        EXPECT_LE(browse->iconSize().width(), browse->width());
        const QImage shown = browse->grab().toImage();
        int coloured = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x) {
                const QColor c = shown.pixelColor(x, y);
                if (c.red() - c.blue() > 60) ++coloured;
            }
        EXPECT_GT(coloured, 60) << "no folder on the button";
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    ClickControl(w.Button(CZARViewerWnd::kOpenRecordings));
    EXPECT_EQ(script.pending(), 0u);
}

// The time search opens over the middle of the viewer, wherever the viewer stands.
TEST_F(ViewerWindowTest, TheTimeSearchOpensCentredOnTheViewer) {
    CZARViewerWnd& w = Start();
    OpenRecordings(1);
    w.widget()->move(130, 70);
    const QPoint middle = w.widget()->frameGeometry().center();
    plat::ModalScript script;
    AcceptCameraSelect(script);
    script.Dialog(kovaviewer::IDD_TIME_SEARCH, [&](plat::Dialog& d) {
        const QPoint at = d.widget()->geometry().center();
        EXPECT_LE((at - middle).manhattanLength(), 4) << at.x() << "," << at.y() << " for " << middle.x() << ","
                                                      << middle.y();
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    ClickControl(w.Button(CZARViewerWnd::kGoToTime));
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(ViewerWindowTest, ExitAsksFirstAndOneCameraCommandsNeedARecording) {
    CZARViewerWnd& w = Start();
    plat::ModalScript script;
    for (int id : {124, 122, 32771, 111}) {
        script.MessageBox(kovaviewer::IDS_NO_RECORDING, plat::IDOK);
        ClickControl(w.Button(id));
    }
    script.MessageBox(kovaviewer::IDS_EXIT_QUESTION, plat::IDNO);
    ClickControl(w.Button(110));
    EXPECT_TRUE(w.IsWindow());
    script.MessageBox(kovaviewer::IDS_EXIT_QUESTION, plat::IDYES);
    ClickControl(w.Button(110));
    EXPECT_FALSE(w.IsWindow());
    EXPECT_EQ(script.pending(), 0u);
}

}  // namespace
