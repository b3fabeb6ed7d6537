// The real server program records a minute: four simulated cameras continuously, as an
// installation records them. It is ended with SIGTERM as a service manager ends it. Then the
// viewer (its window in this process, driven as a person drives it) opens the day files the
// program wrote: it shows the recorded pictures, saves a snapshot, prints a pane to a PDF
// page and exports the minute of one camera to an AVI file, each read back by a real peer
// (pdftoppm, ffprobe, ffmpeg).
//
// The minute is recorded once for the whole program (this test program runs as one CTest
// test), and every test below looks at the same files.
#include <QtTest/QTest>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <thread>
#include <tuple>

#include "lib/dayfiles/day_file_name.h"
#include "lib/models/user_list.h"
#include "platform/base/systime.h"
#include "platform/ui/dialog.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "loopback_connect.h"
#include "server_program.h"
#include "server_setup.h"
#include "tests/video/video_probe.h"
#include "tests/viewer/viewer_window_fixture.h"
#include "ui_support.h"
#include "viewer/commands/avi_frames.h"
#include "viewer/commands/pane_snapshot.h"
#include "viewer/listing/frame_time_search.h"

namespace {

using namespace kova_test;

constexpr int kCameras = 4;
constexpr auto kRecordingTime = std::chrono::seconds(60);

std::string CameraName(int c) { return "CH" + std::to_string(c + 1); }

// The first line of the server's answer to a page request with Basic credentials ("name:password"
// in base64); empty when none came.
std::string PageAnswer(int port, const std::string& credentials) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) return {};
    const std::string request = "GET / HTTP/1.0\r\nAuthorization: Basic " + credentials + "\r\n\r\n";
    std::string answer;
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        pollfd p{fd, POLLIN, 0};
        char buf[4096];
        while (answer.find('\n') == std::string::npos && ::poll(&p, 1, 20000) > 0) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            answer.append(buf, static_cast<size_t>(n));
        }
    }
    ::close(fd);
    return answer.substr(0, answer.find('\n'));
}

// What the program left behind, shared by every test.
struct RecordedMinute {
    TempDir root;
    std::string folder;
    int64_t started = 0;
    int64_t stopped = 0;
    std::string startFailure;
    ServerEnding ending;
    std::string log;
    std::string rightPassword, wrongPassword;  // the page's answers to the account's logins
};
RecordedMinute* g_minute = nullptr;

// Row y (from the top), column x of a 24-bit bottom-up picture `width` wide, as red, green, blue.
std::array<int, 3> DibPixel(const uint8_t* dib, int width, int height, int x, int y) {
    const uint8_t* px = dib + (static_cast<size_t>(height - 1 - y) * width + x) * 3;
    return {px[2], px[1], px[0]};
}

class RecordedMinuteTest : public ViewerWindowTest {
public:
    static void SetUpTestSuite() {
        g_minute = new RecordedMinute;
        ServerProgramOptions options;
        options.program = KOVA_SERVER_PROGRAM;
        options.root = g_minute->root.path();
        ServerProgram server(options);
        ServerSetup setup;
        setup.cameras = kCameras;
        setup.recording.assign(kCameras, Recording::kContinuous);
        setup.accounts = {{"alice", "secret", UserAccount::kRemoteView | UserAccount::kRemoteSetup}};
        g_minute->folder = WriteServerSetup(server, setup);
        g_minute->started = plat::TimeNow();
        if (!server.Start(&g_minute->startFailure)) {
            g_minute->ending = server.Stop();
            return;
        }
        g_minute->rightPassword = PageAnswer(server.Port(80), "YWxpY2U6c2VjcmV0");  // alice:secret
        g_minute->wrongPassword = PageAnswer(server.Port(80), "YWxpY2U6c2VjcmVU");  // alice:secreT
        std::this_thread::sleep_for(kRecordingTime);
        g_minute->ending = server.Stop();
        g_minute->stopped = plat::TimeNow();
        g_minute->log = ReadWholeFile(server.DataFolder() + "/Control.log");
    }
    static void TearDownTestSuite() {
        delete g_minute;
        g_minute = nullptr;
    }

protected:
    void SetUp() override {
        ViewerWindowTest::SetUp();
        ASSERT_EQ(g_minute->startFailure, "");
    }

    // The local days the minute touched: one, or two when it crossed midnight.
    static std::vector<int64_t> MinuteDays() {
        std::vector<int64_t> days{g_minute->started};
        if (dayfile::LocalDayNumber(g_minute->stopped) != dayfile::LocalDayNumber(g_minute->started))
            days.push_back(g_minute->stopped);
        return days;
    }
    // The day file of camera c for the local day of `when`; empty when the camera wrote none.
    static std::string DayFileOn(int c, int64_t when) {
        const std::string path = dayfile::DayFilePath(g_minute->folder, CameraName(c), when);
        return ::access(path.c_str(), F_OK) == 0 ? path : std::string();
    }
    // The day files that hold camera c's part of the minute, in the order of the days.
    static std::vector<std::string> MinuteFiles(int c) {
        std::vector<std::string> files;
        for (int64_t day : MinuteDays())
            if (std::string path = DayFileOn(c, day); !path.empty()) files.push_back(path);
        return files;
    }
    // A time of the minute on a day for which every camera has a day file: what the
    // open-recordings dialog is given, as it lists the cameras of one day.
    static int64_t DayWithEveryCamera() {
        for (int64_t day : MinuteDays()) {
            bool every = true;
            for (int c = 0; c < kCameras; ++c) every = every && !DayFileOn(c, day).empty();
            if (every) return day;
        }
        ADD_FAILURE() << "no day with a file for every camera";
        return g_minute->started;
    }
};

TEST_F(RecordedMinuteTest, TheProgramTakesTheAccountEndsCleanlyOnSigtermAndEveryCameraRecorded) {
    const ServerEnding& end = g_minute->ending;
    EXPECT_TRUE(end.exited) << end.output;
    EXPECT_EQ(end.status, 0) << end.output;
    EXPECT_EQ(end.sanitizerReport, "");
    EXPECT_NE(g_minute->log.find("Start program"), std::string::npos) << g_minute->log;
    EXPECT_NE(g_minute->log.find("End program"), std::string::npos) << g_minute->log;
    // The account written before the start is the program's.
    EXPECT_NE(g_minute->rightPassword.find(" 200 OK"), std::string::npos) << g_minute->rightPassword;
    EXPECT_NE(g_minute->wrongPassword.find(" 401 "), std::string::npos) << g_minute->wrongPassword;
    for (int c = 0; c < kCameras; ++c) {
        SCOPED_TRACE(CameraName(c));
        const std::vector<std::string> files = MinuteFiles(c);
        ASSERT_FALSE(files.empty());
        int frames = 0;
        for (const std::string& path : files) {
            SCOPED_TRACE(path);
            int64_t fileDay = 0;
            ASSERT_TRUE(dayfile::DayFileDate(path.substr(path.rfind('/') + 1), &fileDay));
            CQd20Reader reader;
            ASSERT_EQ(reader.Open(path), 1);
            ASSERT_GE(reader.GetFrameCount(), 1);
            frames += reader.GetFrameCount();
            // Every record reads whole: the end by SIGTERM wrote what was gathered and cut
            // nothing. Each lies in the minute, in the file of its own day.
            std::vector<uint8_t> picture(kPanePictureBytes);
            for (int i = 0; i < reader.GetFrameCount(); ++i) {
                FrameInfo info{};
                ASSERT_EQ(reader.ReadFrame(i, &info, picture.data()), 1) << i;
                EXPECT_EQ(info.width, 320);
                EXPECT_EQ(info.height, 240);
                const int64_t t = plat::SystemTimeToTime(info.time);
                EXPECT_GE(t, g_minute->started - 1);
                EXPECT_LE(t, g_minute->stopped + 1);
                EXPECT_EQ(dayfile::LocalDayNumber(t), fileDay) << i;
            }
        }
        EXPECT_GE(frames, 2);
    }
}

TEST_F(RecordedMinuteTest, TheViewerShowsTheRecordedPictures) {
    CZARViewerWnd& w = Start();
    // Each day of the minute in turn, with the cameras that recorded on it in four panes.
    for (int64_t day : MinuteDays()) {
        SCOPED_TRACE(dayfile::LocalDayNumber(day));
        w.Manager().CloseAll();
        std::vector<int> cameras;
        for (int c = 0; c < kCameras; ++c) {
            const std::string path = DayFileOn(c, day);
            if (path.empty()) continue;
            ASSERT_EQ(w.Manager().OpenFile(path), static_cast<int>(cameras.size())) << c;
            cameras.push_back(c);
        }
        ASSERT_FALSE(cameras.empty());
        w.ShowOpenedFiles(w.Manager().RangeStart());
        w.OnCommand(kFirstLayoutId + 1);  // four panes, also for a day with fewer cameras
        w.OnCommand(CZARViewerWnd::kPlay);
        for (int i = 0; i < 20; ++i) w.OnTimer(CZARViewerWnd::kClockTimer);
        const QImage shot = Grab(w);
        for (size_t k = 0; k < cameras.size(); ++k) {
            SCOPED_TRACE(k);
            const PlaybackEntry& e = w.Manager().Entry(static_cast<int>(k));
            ASSERT_EQ(e.label, CameraName(cameras[k]));
            ExpectPaneShowsItsFrame(shot, e);
        }
    }
}

// Opened through the dialog, a moment chosen in the time search, then a BMP snapshot and a
// printed page of that moment.
TEST_F(RecordedMinuteTest, GoToATimeThenSnapshotAndPrintThePane) {
    CZARViewerWnd& w = Start();
    OpenAllThroughDialog(w, g_minute->folder, DayWithEveryCamera(), kCameras);
    ASSERT_EQ(w.Manager().CountOpen(), kCameras);

    plat::ModalScript script;
    AcceptCameraSelect(script);
    script.Dialog(kovaviewer::IDD_TIME_SEARCH, [&](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_SEARCH_START), Qt::LeftButton);
        const int listed = d.GetItemCount(kovaviewer::IDC_SEARCH_TIMES);
        ASSERT_GE(listed, 1);
        ASSERT_TRUE(ClickListRow(d, kovaviewer::IDC_SEARCH_TIMES, listed - 1));
        QTest::mouseClick(d.GetDlgItem(plat::IDOK), Qt::LeftButton);
    });
    w.OnCommand(CZARViewerWnd::kGoToTime);
    ASSERT_EQ(script.pending(), 0u);
    const PlaybackEntry& shown = w.Manager().Entry(0);
    ASSERT_EQ(shown.label, CameraName(0));
    FrameInfo info{};
    ASSERT_EQ(shown.reader->ReadFrame(shown.currentFrame, &info, nullptr), 1);
    const int64_t chosen = plat::SystemTimeToTime(info.time);
    EXPECT_EQ(w.Clock().Clock(), chosen);
    for (int i = 1; i < kCameras; ++i)
        EXPECT_EQ(w.Manager().Entry(i).currentFrame, w.Manager().FindFrameByTime(i, chosen)) << i;

    AcceptCameraSelect(script);
    script.File(dir_.file("snapshot.bmp"));
    w.OnCommand(CZARViewerWnd::kBmpSnapshot);
    const std::string bmp = ReadWholeFile(dir_.file("snapshot.bmp"));
    ASSERT_EQ(bmp.size(), 921654u);
    ASSERT_EQ(bmp.compare(0, 2, "BM"), 0);
    // The middle of the 640x480 snapshot is the middle of the pane's picture, enlarged.
    const uint8_t* want = shown.frameBuffer + (static_cast<size_t>(120) * 320 + 160) * 3;
    const auto got = DibPixel(reinterpret_cast<const uint8_t*>(bmp.data()) + 54, 640, 480, 320, 240);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], 30) << c;

    AcceptCameraSelect(script);
    script.Print(dir_.file("pane.pdf"));
    w.OnCommand(CZARViewerWnd::kPrint);
    EXPECT_EQ(script.pending(), 0u);
    uint8_t middle[3];
    ASSERT_TRUE(PrintedPageMiddle(dir_.file("pane.pdf"), dir_.path(), middle));
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(middle[c], want[c], 30) << c;
}

// The export dialog's own range is the whole recording: the minute goes to the file.
TEST_F(RecordedMinuteTest, AMinuteOfOneCameraExportsToAnAviThatShowsTheRecording) {
    CZARViewerWnd& w = Start();
    OpenAllThroughDialog(w, g_minute->folder, DayWithEveryCamera(), kCameras);
    ASSERT_EQ(w.Manager().CountOpen(), kCameras);
    const std::string out = dir_.file("minute.avi");
    plat::ModalScript script;
    AcceptCameraSelect(script);
    script.Dialog(kovaviewer::IDD_AVI_EXPORT, [](plat::Dialog& d) {
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_COMPRESSOR), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_FILE), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(kovaviewer::IDC_AVI_EXPORT), Qt::LeftButton);
        QTest::mouseClick(d.GetDlgItem(plat::IDCANCEL), Qt::LeftButton);
    });
    script.Compressor("mjpeg", 7500, 15).File(out).MessageBox(0, plat::IDOK);
    w.OnCommand(CZARViewerWnd::kAviExport);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_FALSE(script.shown().empty());
    EXPECT_EQ(script.shown().back().text, plat::LoadResString(kovaviewer::IDS_AVI_DONE));

    // From the first frame up to the first frame of the last recorded second.
    const PlaybackEntry& e = w.Manager().Entry(0);
    ReaderFrameTimes times(*e.reader);
    plat::SYSTEMTIME last{};
    ASSERT_TRUE(times.Time(times.Count() - 1, &last));
    const int frames = FindFrameAtOrAfter(times, last.wHour * 3600 + last.wMinute * 60 + last.wSecond, 0);
    ASSERT_GE(frames, 1);
    const video_test::ProbedStream s = video_test::Probe(out);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(std::tie(s.codecType, s.width, s.height, s.frameRate, s.frames),
              std::make_tuple("video", 640, 480, "10/1", long{frames}));

    // A frame from the middle shows the recorded picture with its time and camera.
    const int k = frames / 2;
    std::vector<uint8_t> picture(kPanePictureBytes);
    FrameInfo info{};
    ASSERT_EQ(e.reader->ReadFrame(k, &info, picture.data()), 1);
    const std::vector<uint8_t> dib =
        RenderPanePicture(picture.data(), info.width, info.height, AviFrameCaption(info.time, CameraName(0)));
    const double diff = video_test::MeanDifference(video_test::DecodeFrame(out, k), video_test::FlipRows(dib, 640, 480));
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 6);
}

}  // namespace
