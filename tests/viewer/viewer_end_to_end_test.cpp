// From the server's recorder to the viewer's panes: four cameras record continuously for a
// minute (on the test's clock) with the server's own recorder, then the viewer opens their
// day files, plays them and draws what the reader gives for each frame shown.
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "platform/base/process.h"
#include "platform/base/tick.h"
#include "platform/profile/profile.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "server/recording/recorder.h"
#include "ui_support.h"
#include "viewer_window_fixture.h"

namespace {

using namespace kova_test;

constexpr int kCameras = 4;
constexpr int kSeconds = 60;
constexpr int kFramePeriodMs = 500;

std::atomic<int64_t> g_nowMs{0};
int64_t g_base = 0;

// Camera c's picture at frame n as a DIB: bands of the camera's colour with a bar that moves.
void PaintFrame(std::vector<uint8_t>& dib, int camera, int n) {
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* px = &dib[(static_cast<size_t>(y) * 320 + x) * 3];
            const bool bar = (x + 320 - (n * 8) % 320) % 320 < 24;
            px[0] = bar ? 240 : static_cast<uint8_t>(40 + 50 * camera);
            px[1] = static_cast<uint8_t>((y / 30) * 30);
            px[2] = bar ? 30 : static_cast<uint8_t>(200 - 40 * camera);
        }
}

class EndToEnd : public ViewerWindowTest {
protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        setenv("TZ", "UTC0", 1);
        tzset();
        g_base = plat::MakeLocalTime(2024, 5, 5, 10, 0, 0);
        plat::SetTickSourceForTest([] { return static_cast<plat::Tick>(g_nowMs.load()); });
        plat::SetClockForTest([] {
            const int64_t ms = g_nowMs.load();
            return plat::WallTime{g_base + ms / 1000, static_cast<int>(ms % 1000)};
        });
    }
    void TearDown() override {
        plat::SetClockForTest({});
        plat::SetTickSourceForTest({});
        ViewerWindowTest::TearDown();
    }

    void RecordAMinute() {
        std::vector<std::unique_ptr<CRecorder>> recorders;
        std::vector<std::vector<uint8_t>> frames(kCameras, std::vector<uint8_t>(kPanePictureBytes));
        for (int c = 0; c < kCameras; ++c) {
            auto r = std::make_unique<CRecorder>();
            RecorderSettings s;
            s.enabled = 1;
            s.continuous = 1;
            s.frameRate = 1000 / kFramePeriodMs;
            s.reserveMb = 0;
            s.folders = {dir_.path()};
            ASSERT_TRUE(r->SetSettings(s));
            const std::string name = "CH" + std::to_string(c + 1);
            r->SetCameraName([name] { return name; });
            r->SetFrameSource(frames[c].data());
            r->Start();
            recorders.push_back(std::move(r));
        }
        for (int n = 1; n <= kSeconds * 1000 / kFramePeriodMs; ++n) {
            g_nowMs = int64_t{n} * kFramePeriodMs;
            for (int c = 0; c < kCameras; ++c) {
                PaintFrame(frames[c], c, n);
                recorders[c]->Process(static_cast<int>(g_nowMs.load()));
            }
        }
        for (auto& r : recorders) {
            r->Flush();
            r->WaitForWrites();
        }
    }
};

TEST_F(EndToEnd, TheViewerShowsWhatTheRecorderWrote) {
    RecordAMinute();
    CZARViewerWnd& w = Start();
    for (int c = 0; c < kCameras; ++c) {
        const std::string path = dayfile::DayFilePath(dir_.path(), "CH" + std::to_string(c + 1), g_base);
        ASSERT_EQ(w.Manager().OpenFile(path), c) << path;
        EXPECT_GE(w.Manager().Entry(c).frameCount, 100u) << c;
    }
    w.ShowOpenedFiles(w.Manager().RangeStart());
    EXPECT_GE(w.Manager().RangeSpan(), 55u);
    EXPECT_LE(w.Manager().RangeSpan(), 61u);

    w.OnCommand(CZARViewerWnd::kPlay);
    for (int i = 0; i < 37; ++i) w.OnTimer(CZARViewerWnd::kClockTimer);
    const QImage shot = Grab(w);
    for (int c = 0; c < kCameras; ++c) {
        SCOPED_TRACE(c);
        const PlaybackEntry& e = w.Manager().Entry(c);
        ASSERT_EQ(e.label, "CH" + std::to_string(c + 1));
        ExpectPaneShowsItsFrame(shot, e);
    }
    // The four files were recorded side by side: every pane shows the same moment.
    for (int c = 1; c < kCameras; ++c) EXPECT_EQ(w.Manager().Entry(c).overlayText, w.Manager().Entry(0).overlayText);
}

}  // namespace

// The same minute through the commands as a user gives them: the four cameras opened in the
// open-recordings dialog, a moment of camera 3 chosen in the time search, a BMP snapshot of
// it saved and its pane printed to a PDF page; every dialog answered by the modal script.
TEST_F(EndToEnd, OpenGoToATimeSnapshotAndPrint) {
    RecordAMinute();
    CZARViewerWnd& w = Start();
    OpenAllThroughDialog(w, dir_.path(), g_base + 20, kCameras);
    plat::ModalScript script;
    ASSERT_EQ(w.Manager().CountOpen(), kCameras);
    EXPECT_EQ(w.View().paneCount, 4);
    EXPECT_EQ(w.Clock().Clock(), g_base + 20);

    // Camera 3, its last listed minute.
    int listed = 0;
    script.Dialog(kovaviewer::IDD_CAMERA_SELECT, [](plat::Dialog& d) {
        QTest::keyClick(d.GetDlgItem(kovaviewer::IDC_CAMERA_LIST), Qt::Key_Down);
        QTest::keyClick(d.GetDlgItem(kovaviewer::IDC_CAMERA_LIST), Qt::Key_Down);
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    script.Dialog(kovaviewer::IDD_TIME_SEARCH, [&](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_SEARCH_START), Qt::LeftButton);
        listed = d.GetItemCount(kovaviewer::IDC_SEARCH_TIMES);
        ASSERT_TRUE(ClickListRow(d, kovaviewer::IDC_SEARCH_TIMES, listed - 1));
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    w.OnCommand(CZARViewerWnd::kGoToTime);
    EXPECT_EQ(listed, 2);  // 10:00:00 and 10:01:00
    const PlaybackEntry& shown = w.Manager().Entry(0);
    ASSERT_EQ(shown.label, "CH3");
    EXPECT_EQ(w.View().paneCount, 1);
    FrameInfo info{};
    ASSERT_EQ(shown.reader->ReadFrame(shown.currentFrame, &info, nullptr), 1);
    const int64_t chosen = plat::SystemTimeToTime(info.time);
    EXPECT_EQ(chosen, g_base + 60);
    EXPECT_EQ(w.Clock().Clock(), chosen);
    // Every other camera shows its own frame of that moment.
    for (int i = 1; i < kCameras; ++i) {
        const PlaybackEntry& e = w.Manager().Entry(i);
        EXPECT_EQ(e.currentFrame, w.Manager().FindFrameByTime(i, chosen)) << e.label;
    }

    AcceptCameraSelect(script);
    script.File(dir_.file("snapshot.bmp"));
    w.OnCommand(CZARViewerWnd::kBmpSnapshot);
    EXPECT_EQ(ReadWholeFile(dir_.file("snapshot.bmp")).size(), 921654u);

    AcceptCameraSelect(script);
    script.Print(dir_.file("pane.pdf"));
    w.OnCommand(CZARViewerWnd::kPrint);
    EXPECT_EQ(script.pending(), 0u);

    // The page's middle is the picture's middle: CH3's colours, as the pane holds them.
    uint8_t middle[3];
    ASSERT_TRUE(PrintedPageMiddle(dir_.file("pane.pdf"), dir_.path(), middle));
    const uint8_t* want = shown.Picture() + (static_cast<size_t>(120) * 320 + 160) * 3;
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], want[c], 30) << c;

    // A dialog that reads another frame with the pane's reader (as the AVI export does)
    // changes nothing a snapshot saves.
    std::vector<uint8_t> other(kPanePictureBytes);
    ASSERT_EQ(shown.reader->ReadFrame(0, &info, other.data()), 1);
    AcceptCameraSelect(script);
    script.File(dir_.file("again.bmp"));
    w.OnCommand(CZARViewerWnd::kBmpSnapshot);
    EXPECT_TRUE(ReadWholeFile(dir_.file("again.bmp")) == ReadWholeFile(dir_.file("snapshot.bmp")));
}
