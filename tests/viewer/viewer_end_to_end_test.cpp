// From the server's recorder to the viewer's panes: four cameras record continuously for a
// minute (on the test's clock) with the server's own recorder, then the viewer opens their
// day files, plays them and draws what the reader gives for each frame shown.
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <ctime>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"
#include "platform/base/tick.h"
#include "server/recording/recorder.h"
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
        ASSERT_EQ(e.paneWidth, 320);
        const std::vector<uint8_t> picture = ReaderPictureOf(e.reader->GetFileName(), e.currentFrame);
        EXPECT_LE(PaneDifference(shot, e, picture), 2);
        EXPECT_EQ(e.overlayText, FrameTimeText(e.header));
    }
    // The four files were recorded side by side: every pane shows the same moment.
    for (int c = 1; c < kCameras; ++c) EXPECT_EQ(w.Manager().Entry(c).overlayText, w.Manager().Entry(0).overlayText);
}

}  // namespace
