// The AVI export over a real day file, driven as a person does: compressor and file chosen,
// the range typed, the export started; the file read back by ffprobe and ffmpeg. A disk that
// fills up, the range given backwards, and Close during the export.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cstdint>
#include <cstdlib>
#include <tuple>
#include <vector>

#include <QtCore/QTimer>
#include <QtTest/QTest>

#include "dialog_shots.h"
#include "file_size_limit.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/base/systime.h"
#include "platform/profile/profile.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/modal_script.h"
#include "resources/ids/kova_viewer_dialogs.h"
#include "temp_dir.h"
#include "ten_second_recording.h"
#include "tests/video/video_probe.h"
#include "viewer/commands/avi_frames.h"
#include "viewer/commands/pane_snapshot.h"
#include "viewer/dialogs/avi_export_dlg.h"
#include "viewer_resources.h"

using namespace kovaviewer;

namespace {

using kova_test::DialogTestTime;

void Click(plat::Dialog& d, int id) { QTest::mouseClick(d.GetDlgItem(id), Qt::LeftButton); }

// Types minutes into a time picker "HH:mm:ss".
void TypeMinutes(plat::Dialog& d, int id, const char* minutes) {
    QWidget* picker = d.GetDlgItem(id);
    QTest::keyClick(picker, Qt::Key_Tab);
    QTest::keyClicks(picker, minutes);
}

TEST(AviFrames, CaptionOfAFrame) {
    EXPECT_EQ(AviFrameCaption(DialogTestTime(8, 5, 9), "CH1"), "2026/12/15 08:05:09  (CH1)");
}

// 40 frames ten seconds apart from 08:00:00 (the last at 08:06:30).
class AviExportTest : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.file("20261215(CH1).QDR");
        ASSERT_TRUE(kova_test::MakeTenSecondRecording(path_));
        ASSERT_EQ(reader_.Open(path_), 1);
    }

    // Runs the dialog: choices made, minutes typed, `before` run just before the export.
    void Run(const char* fromMinutes, const char* toMinutes, int expectedMessage,
             const std::function<void(plat::Dialog&)>& before = {}) {
        CAviExportDlg dialog(profile_);
        dialog.m_strCameraName = dialog.m_strLabel = "CH1";
        dialog.m_pReader = &reader_;
        plat::ModalScript script;
        script.Dialog(IDD_AVI_EXPORT, [&](plat::Dialog& d) {
            EXPECT_EQ(d.GetWindowText(), "AVI Export -- CH1");
            EXPECT_FALSE(d.IsDlgItemEnabled(IDC_AVI_EXPORT));
            Click(d, IDC_AVI_COMPRESSOR);
            EXPECT_FALSE(d.IsDlgItemEnabled(IDC_AVI_EXPORT));
            Click(d, IDC_AVI_FILE);
            EXPECT_TRUE(d.IsDlgItemEnabled(IDC_AVI_EXPORT));
            TypeMinutes(d, IDC_AVI_FROM, fromMinutes);
            TypeMinutes(d, IDC_AVI_TO, toMinutes);
            SaveDialogShot(d, "avi_export");
            if (before) before(d);
            Click(d, IDC_AVI_EXPORT);
            Click(d, plat::IDCANCEL);
        });
        script.Compressor("mjpeg", 7500, 15).File(out_);
        if (expectedMessage) script.MessageBox(0, plat::IDOK);
        EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
        EXPECT_EQ(script.pending(), 0u);
        if (expectedMessage) {
            ASSERT_GE(script.shown().size(), 4u);
            EXPECT_EQ(script.shown()[3].text, plat::LoadResString(expectedMessage));
            EXPECT_EQ(script.shown()[3].caption, "AVI Export");
        }
    }

    ScopedViewerResources resources_;
    kova_test::TempDir dir_;
    std::string path_;
    std::string out_ = dir_.file("export.avi");
    CQd20Reader reader_;
    plat::Profile profile_{"KOVAViewer"};
};

TEST_F(AviExportTest, RangeBecomesAPlayableFileWithCaptions) {
    // 08:01:00 (frame 6) up to the first frame at 08:03:30 (frame 21): 15 frames.
    Run("01", "03", IDS_AVI_DONE);
    const video_test::ProbedStream s = video_test::Probe(out_);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.codecType, "video");
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.frameRate, "10/1");
    EXPECT_EQ(s.frames, 15);
    // The first frame shows frame 6 of the recording with its caption.
    std::vector<uint8_t> picture(320 * 240 * 3);
    FrameInfo info{};
    ASSERT_EQ(reader_.ReadFrame(6, &info, picture.data()), 1);
    const std::vector<uint8_t> dib =
        RenderPanePicture(picture.data(), info.width, info.height, "2026/12/15 08:01:00  (CH1)");
    const video_test::Bytes expected = video_test::FlipRows(dib, 640, 480);
    const video_test::Bytes decoded = video_test::DecodeFrame(out_, 0);
    const double diff = video_test::MeanDifference(decoded, expected);
    EXPECT_GE(diff, 0);
    EXPECT_LT(diff, 6);
}

TEST_F(AviExportTest, BackwardsRangeIsTheSameRange) {
    // From 08:03:00 to 08:01:30 exports 08:01:30 (frame 9) up to frame 18 at 08:03:00.
    Run("03", "01", IDS_AVI_DONE);
    EXPECT_EQ(video_test::Probe(out_).frames, 9);
}

TEST_F(AviExportTest, FullDiskStopsWithAMessageAndAPlayableFile) {
    {
        kova_test::ScopedFileSizeLimit full(120 * 1024);
        Run("00", "06", IDS_AVI_FAILED);
    }
    const video_test::ProbedStream s = video_test::Probe(out_);
    ASSERT_TRUE(s.read);
    EXPECT_GT(s.frames, 0);
    EXPECT_LT(s.frames, 36);
}

TEST_F(AviExportTest, CloseDuringTheExportFinishesTheFile) {
    // Close is clicked by the first events the export lets through: no message, and the file
    // plays the frame written before.
    Run("00", "06", 0, [](plat::Dialog& d) { QTimer::singleShot(0, [&d] { Click(d, plat::IDCANCEL); }); });
    const video_test::ProbedStream s = video_test::Probe(out_);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.frames, 1);
}

// A recording without a readable frame, under a day file's name.
class FramelessRecording : public CQd10Reader {
public:
    std::string name;
    int frames = 0;
    int GetFrameCount() override { return frames; }
    int ReadFrame(int, FrameInfo*, uint8_t*) override { return 0; }
    std::string GetFileName() override { return name; }
};

// With no frame to take the range from, the pickers show the recording's day (today for a
// name without a date), and the export writes a file without frames.
TEST(AviExportWithoutFrames, PickersShowTheRecordingsDayAndTheFileHasNoFrames) {
    ScopedViewerResources resources;
    kova_test::TempDir dir;
    plat::Profile profile{"KOVAViewer"};
    const plat::SYSTEMTIME today = plat::LocalSystemTime(plat::TimeNow());
    const struct {
        const char* name;
        int frames;
        int year, month, day;
    } cases[] = {
        {"/rec/20250704(CH1).QDR", 0, 2025, 7, 4},
        {"/rec/20040229(Gate).QDR", 3, 2004, 2, 29},
        {"/rec/notes(CH1).QDR", 0, today.wYear, today.wMonth, today.wDay},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FramelessRecording reader;
        reader.name = c.name;
        reader.frames = c.frames;
        CAviExportDlg dialog(profile);
        dialog.m_strCameraName = dialog.m_strLabel = "CH1";
        dialog.m_pReader = &reader;
        const std::string out = dir.file(std::string(c.name + 5) + ".avi");
        plat::ModalScript script;
        script.Dialog(IDD_AVI_EXPORT, [&](plat::Dialog& d) {
            for (int picker : {IDC_AVI_FROM, IDC_AVI_TO}) {
                const plat::SYSTEMTIME t = plat::GetDateTime(d, picker);
                EXPECT_EQ(std::make_tuple(t.wYear, t.wMonth, t.wDay), std::make_tuple(c.year, c.month, c.day)) << picker;
            }
            Click(d, IDC_AVI_COMPRESSOR);
            Click(d, IDC_AVI_FILE);
            Click(d, IDC_AVI_EXPORT);
            Click(d, plat::IDCANCEL);
        });
        script.Compressor("mjpeg", 7500, 15).File(out).MessageBox(0, plat::IDOK);
        EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
        ASSERT_EQ(script.pending(), 0u);
        EXPECT_EQ(script.shown().back().text, plat::LoadResString(IDS_AVI_DONE));
        const video_test::ProbedStream s = video_test::Probe(out);
        ASSERT_TRUE(s.read);
        EXPECT_EQ(s.frames, 0);
    }
}

// An export past 1 GiB through the dialog, uncompressed (921,600 bytes a frame): 1,200 frames
// ten a second from 08:00:00, all of them written and read back, the last one whole. About
// 1.2 GB of disk for a moment, and about two minutes under the sanitizers: long, so set
// KOVA_LONG_TESTS=1 to run it; skipped too where the disk has not that much free.
TEST(AviExportLarge, PastOneGibibyteThroughTheDialog) {
    if (!std::getenv("KOVA_LONG_TESTS")) GTEST_SKIP() << "set KOVA_LONG_TESTS=1 to run";
    ScopedViewerResources resources;
    kova_test::TempDir dir;
    struct statvfs fs {};
    ASSERT_EQ(statvfs(dir.path().c_str(), &fs), 0);
    const uint64_t free = static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize;
    if (free < (3ull << 29)) GTEST_SKIP() << "needs 1.5 GB free in " << dir.path() << ", has " << free;

    constexpr int kFrames = 1200;
    const std::string recording = dir.file("20261215(CH1).QDR");
    ASSERT_TRUE(kova_test::MakeRecording(recording, kFrames, 16, [](int n) {
        return DialogTestTime(8, n / 600, n / 10 % 60);
    }));
    CQd20Reader reader;
    ASSERT_EQ(reader.Open(recording), 1);
    plat::Profile profile{"KOVAViewer"};
    CAviExportDlg dialog(profile);
    dialog.m_strCameraName = dialog.m_strLabel = "CH1";
    dialog.m_pReader = &reader;
    const std::string out = dir.file("large.avi");
    plat::ModalScript script;
    script.Dialog(IDD_AVI_EXPORT, [&](plat::Dialog& d) {
        Click(d, IDC_AVI_COMPRESSOR);
        Click(d, IDC_AVI_FILE);
        TypeMinutes(d, IDC_AVI_FROM, "00");
        TypeMinutes(d, IDC_AVI_TO, "02");
        Click(d, IDC_AVI_EXPORT);
        Click(d, plat::IDCANCEL);
    });
    script.Compressor("rawvideo", 0, 1).File(out);
    script.MessageBox(0, plat::IDOK);
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    ASSERT_EQ(script.pending(), 0u);
    ASSERT_GE(script.shown().size(), 4u);
    EXPECT_EQ(script.shown()[3].text, plat::LoadResString(IDS_AVI_DONE));

    struct stat st {};
    ASSERT_EQ(stat(out.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 1LL << 30);
    const video_test::ProbedStream s = video_test::Probe(out);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.width, 640);
    EXPECT_EQ(s.height, 480);
    EXPECT_EQ(s.frames, kFrames);
    // The last frame, past the first gibibyte, is the recording's last picture with its caption.
    std::vector<uint8_t> picture(320 * 240 * 3);
    FrameInfo info{};
    ASSERT_EQ(reader.ReadFrame(kFrames - 1, &info, picture.data()), 1);
    const std::vector<uint8_t> dib =
        RenderPanePicture(picture.data(), info.width, info.height, AviFrameCaption(info.time, "CH1"));
    EXPECT_EQ(video_test::MeanDifference(video_test::DecodeFrame(out, kFrames - 1), video_test::FlipRows(dib, 640, 480)),
              0.0);
}

}  // namespace
