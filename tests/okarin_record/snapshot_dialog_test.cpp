// The snapshot dialog opened as a person opens it (a middle click on a cell of the viewer
// dialog), saving BMP and JPEG files and printing to a PDF read back by pdftoppm; the stamp on
// recorded frames; a recording started from the viewer's pictures and its mark in the cell.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QWidget>

#include <cstdlib>

#include "lib/pictures/jpeg_picture_file.h"
#include "platform/base/little_endian.h"
#include "platform/base/ports.h"
#include "platform/base/process.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/modal_script.h"
#include "ppm_file.h"
#include "temp_dir.h"
#include "tests/okarin/save_shot.h"
#include "tests/okarin/viewer_dialog_fixture.h"
#include "webcontrol/record/avi_recorder.h"
#include "webcontrol/record/ui/avi_frame_stamp.h"
#include "webcontrol/record/ui/snapshot_dlg.h"

namespace {

using kova_test::Ppm;
using kova_test::ReadPpm;
using kova_test::TempDir;
using okarin::CViewerDlg;
using namespace okarin_test;

bool Near(int value, int expected, int tolerance = 24) { return std::abs(value - expected) <= tolerance; }

class SnapshotDialogTest : public ViewerDialogFixture {
protected:
    SnapshotDialogTest() : ViewerDialogFixture("OkarinRecordTest") {}

    static void MiddleClick(CViewerDlg& dialog, int x, int y) {
        const QPoint at(12 + x, 11 + y);
        QTest::mouseMove(dialog.widget(), at);
        QTest::mousePress(dialog.widget(), Qt::MiddleButton, {}, at);
        QTest::mouseRelease(dialog.widget(), Qt::MiddleButton, {}, at);
        Settle();
    }
};

uint32_t Le32(const std::string& b, size_t at) { return plat::LoadLe32(reinterpret_cast<const uint8_t*>(b.data()) + at); }

// A pixel of a 640x480 bottom-up BMP file, counted from the top: blue, green, red.
const uint8_t* BmpPixel(const std::string& bmp, int x, int y) {
    return reinterpret_cast<const uint8_t*>(bmp.data()) + 54 + (static_cast<size_t>(479 - y) * 640 + x) * 3;
}

Ppm PdfPage(const std::string& pdf, const std::string& prefix) {
    const std::string pdftoppm = plat::FindProgram("pdftoppm");
    if (pdftoppm.empty()) return {};
    if (plat::RunProgram(pdftoppm, {"pdftoppm", "-r", "40", "-singlefile", pdf, prefix}) != 0) return {};
    return ReadPpm(prefix + ".ppm");
}

TEST_F(SnapshotDialogTest, MiddleClickFreezesTheCameraAndSavesBmpJpegAndPrints) {
    ASSERT_FALSE(plat::FindProgram("pdftoppm").empty()) << "pdftoppm (poppler-utils): scripts/install-deps";
    TempDir dir;
    const std::string bmp = dir.file("shot.bmp"), jpg = dir.file("shot.jpg"), pdf = dir.file("shot.pdf");
    plat::ModalScript script;
    std::string caption;
    CViewerDlg* viewer = nullptr;
    RunViewer(
        script,
        [&](CViewerDlg& dialog) {
            viewer = &dialog;
            Click(dialog, 226);  // 16 cells: camera 2 in cell 2 at (320..479, 0..119)
            GivePicture(dialog, 2, 0x80);
            // A middle click on a cell that shows no picture opens nothing.
            MiddleClick(dialog, 500, 20);
            MiddleClick(dialog, 400, 60);
        },
        [&](plat::ModalScript& s) {
            s.Dialog(okarin::CSnapshotDlg::IDD, [&](plat::Dialog& d) {
                auto& snapshot = static_cast<okarin::CSnapshotDlg&>(d);
                caption = snapshot.GetWindowText();
                SaveShot(snapshot.widget(), "snapshot_dialog");
                // The camera's next picture does not reach the open dialog.
                GivePicture(*viewer, 2, 0x30);
                Click(snapshot, 204);
                Click(snapshot, 205);
                Click(snapshot, 206);
                Click(snapshot, plat::IDCANCEL);
            });
            s.File(bmp).File(jpg).Print(pdf);
        });
    EXPECT_EQ(caption, "Information -- Cam3  2026/12/15 10:11:12");
    ASSERT_GE(script.shown().size(), 5u);
    EXPECT_EQ(script.shown()[2].kind, plat::ModalKind::FileDialog);
    EXPECT_EQ(script.shown()[2].text.rfind("2026-12-15 10-11-12(Cam3)", 0), 0u) << script.shown()[2].text;

    const std::string b = kova_test::ReadWholeFile(bmp);
    ASSERT_EQ(b.size(), 921654u);
    EXPECT_EQ(b.substr(0, 2), "BM");
    EXPECT_EQ(Le32(b, 2), 921654u);
    EXPECT_EQ(Le32(b, 10), 54u);
    EXPECT_EQ(Le32(b, 18), 640u);
    EXPECT_EQ(Le32(b, 22), 480u);
    // The frozen grey picture, and dark caption text at the top left only.
    for (int channel = 0; channel < 3; ++channel) EXPECT_TRUE(Near(BmpPixel(b, 320, 240)[channel], 0x80));
    int dark = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 200; ++x) dark += BmpPixel(b, x, y)[1] < 0x40;
    EXPECT_GT(dark, 30) << "the caption line";
    for (int x = 0; x < 640; x += 8) EXPECT_TRUE(Near(BmpPixel(b, x, 300)[1], 0x80)) << x;

    const std::string j = kova_test::ReadWholeFile(jpg);
    ASSERT_GT(j.size(), 4u);
    EXPECT_EQ(static_cast<uint8_t>(j[0]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(j[1]), 0xD8);
    const std::vector<uint8_t> rgb = ReadJpegPictureFile(jpg, 640, 480);
    ASSERT_EQ(rgb.size(), 640u * 480 * 3);
    EXPECT_TRUE(Near(rgb[(240 * 640 + 320) * 3], 0x80, 4));

    const Ppm page = PdfPage(pdf, dir.file("page"));
    ASSERT_GT(page.width, 0);
    EXPECT_TRUE(Near(page.At(page.width / 2, page.height / 2)[1], 0x80, 30)) << "the picture in the middle";
    EXPECT_TRUE(Near(page.At(2, 2)[1], 0xFF, 10)) << "white around it";
}

TEST_F(SnapshotDialogTest, CancelledDialogsWriteNothing) {
    TempDir dir;
    plat::ModalScript script;
    RunViewer(
        script,
        [&](CViewerDlg& dialog) {
            GivePicture(dialog, 0, 0x80);
            MiddleClick(dialog, 100, 100);
        },
        [&](plat::ModalScript& s) {
            s.Dialog(okarin::CSnapshotDlg::IDD, [&](plat::Dialog& d) {
                Click(d, 204);
                Click(d, 206);
                Click(d, plat::IDCANCEL);
            });
            s.File("").Print("");
        });
    EXPECT_EQ(script.pending(), 0u);
}

// Where the stamp's colours show on a black frame: the camera name green at the top left,
// the time and the mode label at the bottom, blue for live pictures and red for playback.
TEST(AviFrameStamp, NameTimeAndModeInTheirColours) {
    struct Case {
        int mode;
        bool red;
        int labelLeft;
    } cases[] = {{1, false, 240}, {2, false, 240}, {3, true, 240}};
    for (const Case& c : cases) {
        std::vector<uint8_t> dib(okarin::kAviFrameBytes, 0);
        okarin::AviFrameSource s;
        s.mode = c.mode;
        s.cameraName = "Gate";
        s.time = {2026, 12, 2, 15, 8, 5, 9, 0};
        okarin::StampAviFrame(dib.data(), s);
        // Counts pixels of one colour in a rectangle (counted from the top).
        auto count = [&](int l, int t, int r, int b, int channel) {
            int n = 0;
            for (int y = t; y < b; ++y)
                for (int x = l; x < r; ++x) {
                    const uint8_t* p = &dib[(static_cast<size_t>(239 - y) * 320 + x) * 3];
                    n += p[channel] > 0x80 && p[(channel + 1) % 3] < 0x40 && p[(channel + 2) % 3] < 0x40;
                }
            return n;
        };
        EXPECT_GT(count(2, 2, 60, 16, 1), 10) << c.mode << ": the name";
        const int colour = c.red ? 2 : 0;
        EXPECT_GT(count(2, 225, 130, 240, colour), 20) << c.mode << ": the time";
        EXPECT_GT(count(c.labelLeft, 225, 320, 240, colour), 5) << c.mode << ": the label";
        EXPECT_EQ(count(c.labelLeft, 225, 320, 240, c.red ? 0 : 2), 0) << c.mode;
        EXPECT_EQ(count(0, 40, 320, 200, 1), 0) << c.mode << ": the picture itself untouched";
    }
}

// Every text of the stamp lies whole inside the frame in every mode, the mode label at the
// bottom right after the time; a name of the longest a server sends still fits.
TEST(AviFrameStamp, EveryCaptionLiesInsideTheFrame) {
    const std::string longest = "Camera 16 - Parking Garage East";
    for (int mode : {1, 2, 3}) {
        for (const std::string& name : {std::string("Gate"), longest}) {
            okarin::AviFrameSource s;
            s.mode = mode;
            s.cameraName = name;
            s.time = {2026, 12, 2, 15, 8, 5, 9, 0};
            const std::vector<okarin::AviCaption> captions = okarin::AviCaptions(s);
            ASSERT_EQ(captions.size(), 3u);
            for (const okarin::AviCaption& c : captions) {
                const std::string what = std::to_string(mode) + " \"" + c.text + "\"";
                EXPECT_GT(c.box.Width(), 0) << what;
                EXPECT_GE(c.box.left, 0) << what;
                EXPECT_GE(c.box.top, 0) << what;
                EXPECT_LE(c.box.right, okarin::kAviWidth) << what;
                EXPECT_LE(c.box.bottom, okarin::kAviHeight) << what;
            }
            EXPECT_EQ(captions[2].text, mode == 3 ? "Playback" : "Live");
            EXPECT_GE(captions[2].box.left, captions[1].box.right - 8) << mode << ": the label follows the time";
            EXPECT_GE(captions[2].box.top, 200) << mode << ": the label stays on the bottom line";
        }
    }
}

// What a stub writer was given.
struct Written {
    std::vector<std::string> paths;
    int frames = 0;
};
class CountingWriter : public okarin::AviFrameWriter {
public:
    explicit CountingWriter(Written& w) : w_(w) {}
    bool Open(const std::string& path) override {
        w_.paths.push_back(path);
        return true;
    }
    bool Write(const uint8_t*, size_t) override {
        ++w_.frames;
        return true;
    }
    bool Close() override { return true; }
    std::string LastError() const override { return {}; }

private:
    Written& w_;
};

TEST_F(SnapshotDialogTest, RecordingChannelsWriteEveryPictureAndShowTheMark) {
    TempDir dir;
    Written written;
    plat::ModalScript script;
    QImage shot;
    RunViewer(
        script,
        [&](CViewerDlg& dialog) {
            Click(dialog, 220);  // 4 cells of 320x240
            okarin::CViewerSession& s = *dialog.session();
            s.aviWriterMaker = [&] { return std::make_unique<CountingWriter>(written); };
            s.localRecordingOn = 1;
            s.recordFolder = dir.path();
            s.GetChannel(0).aviRecord = 1;
            for (int i = 0; i < 5; ++i) {
                GivePicture(dialog, 0, 0x80);
                GivePicture(dialog, 1, 0x80);
            }
            EXPECT_EQ(s.GetChannel(0).aviRecorder().recording(), 1);
            EXPECT_EQ(s.GetChannel(1).aviRecorder().recording(), 0) << "its flag is off";
            QTest::qWait(60);
            shot = dialog.widget()->grab().toImage();
            SaveShot(dialog.widget(), "viewer_recording");
            s.GetChannel(0).aviRecorder().WaitIdle();
        });
    ASSERT_EQ(written.paths.size(), 1u);
    EXPECT_EQ(written.paths[0], dir.file("2026-12-15_10-11-12(Cam1).avi"));
    EXPECT_EQ(written.frames, 5);
    // The red "Rec" mark at the top right of cell 0 (the 4-cell layout: 320x240 cells).
    int red = 0;
    for (int y = 15; y < 30; ++y)
        for (int x = 12 + 250; x < 12 + 320; ++x) {
            const QRgb p = shot.pixel(x, y);
            red += qRed(p) > 0xC0 && qGreen(p) < 0x40 && qBlue(p) < 0x40;
        }
    EXPECT_GT(red, 10);
}

}  // namespace
