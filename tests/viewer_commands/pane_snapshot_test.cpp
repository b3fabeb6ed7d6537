// Snapshots of a pane: the BMP file byte for byte where it matters, a JPEG file that decodes
// to 640x480, a frame whose size is unknown, and files that cannot be written.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstring>

#include "file_size_limit.h"
#include "lib/pictures/jpeg_picture_file.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/wnd.h"
#include "temp_dir.h"
#include "tests/viewer_dialogs/viewer_resources.h"
#include "viewer/commands/pane_snapshot.h"

using kova_test::ReadWholeFile;
using kova_test::TempDir;

namespace {

constexpr size_t kPaneBytes = 320 * 240 * 3;

uint32_t Le32At(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t Le16At(const std::string& s, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// A pane picture (top-down RGB) whose lower half is pure blue and upper half red.
std::vector<uint8_t> HalvesPicture() {
    std::vector<uint8_t> rgb(kPaneBytes);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>(y * 320 + x) * 3];
            p[0] = y < 120 ? 255 : 0;
            p[2] = y < 120 ? 0 : 255;
        }
    return rgb;
}

plat::SYSTEMTIME FrameTime() {
    plat::SYSTEMTIME t{};
    t.wYear = 2026;
    t.wMonth = 3;
    t.wDay = 7;
    t.wHour = 8;
    t.wMinute = 5;
    t.wSecond = 9;
    return t;
}

TEST(PaneSnapshot, NamesAndCaptionOfTheFrame) {
    EXPECT_EQ(SnapshotDefaultName(FrameTime(), "CH1"), "2026-3-7 08-05-09(CH1)");
    EXPECT_EQ(SnapshotCaption(FrameTime(), "Gate"), "2026/3/7 08:05:09(Gate)");
}

TEST(PaneSnapshot, BmpFileHasTheHeadersAndTheEnlargedPicture) {
    const std::vector<uint8_t> rgb = HalvesPicture();
    const std::string bmp = MakeSnapshotFile(SnapshotFormat::kBmp, rgb.data(), 320, 240, "x");
    ASSERT_EQ(bmp.size(), 921654u);
    EXPECT_EQ(bmp.substr(0, 2), "BM");
    EXPECT_EQ(Le32At(bmp, 2), 921654u);
    EXPECT_EQ(Le32At(bmp, 6), 0u);
    EXPECT_EQ(Le32At(bmp, 10), 54u);
    EXPECT_EQ(Le32At(bmp, 14), 40u);
    EXPECT_EQ(Le32At(bmp, 18), 640u);
    EXPECT_EQ(Le32At(bmp, 22), 480u);
    EXPECT_EQ(Le16At(bmp, 26), 1u);
    EXPECT_EQ(Le16At(bmp, 28), 24u);
    EXPECT_EQ(Le32At(bmp, 30), 0u);
    // Rows bottom first, blue-green-red: row 10 from the bottom, column 300, lies in the
    // picture's blue lower half.
    const size_t at = 54 + (10 * 640 + 300) * 3;
    EXPECT_EQ(static_cast<uint8_t>(bmp[at]), 255);
    EXPECT_EQ(static_cast<uint8_t>(bmp[at + 1]), 0);
    EXPECT_EQ(static_cast<uint8_t>(bmp[at + 2]), 0);
    // And row 400 from the bottom (80 from the top) in the red half, right of the caption.
    const size_t red = 54 + (400 * 640 + 600) * 3;
    EXPECT_EQ(static_cast<uint8_t>(bmp[red + 2]), 255);
    EXPECT_EQ(static_cast<uint8_t>(bmp[red]), 0);
}

TEST(PaneSnapshot, JpegFileDecodesTo640x480) {
    TempDir dir;
    const std::vector<uint8_t> rgb = HalvesPicture();
    const std::string jpeg = MakeSnapshotFile(SnapshotFormat::kJpeg, rgb.data(), 320, 240, "2026/3/7(CH1)");
    ASSERT_TRUE(WriteSnapshotFile(dir.file("snap.jpg"), jpeg));
    const std::vector<uint8_t> decoded = ReadJpegPictureFile(dir.file("snap.jpg"), 640, 480);
    ASSERT_EQ(decoded.size(), 640u * 480 * 3);
    // Top-down RGB: near the bottom right, blue; below the caption at the top, red.
    const uint8_t* blue = &decoded[(460 * 640 + 600) * 3];
    EXPECT_LT(blue[0], 40);
    EXPECT_GT(blue[2], 215);
    const uint8_t* red = &decoded[(100 * 640 + 600) * 3];
    EXPECT_GT(red[0], 215);
    EXPECT_LT(red[2], 40);
}

TEST(PaneSnapshot, UnknownOrImpossibleSizeTakesTheWholePaneBuffer) {
    // A file whose first frame could not be read leaves the size 0x0; a damaged header may
    // claim more than the buffer holds. Either way the 320x240 buffer is used as it is, and
    // the sanitizer sees any read past it.
    const std::vector<uint8_t> rgb = HalvesPicture();
    const std::string whole = MakeSnapshotFile(SnapshotFormat::kBmp, rgb.data(), 320, 240, "x");
    struct Size {
        int w, h;
    } sizes[] = {{0, 0}, {0, 240}, {640, 480}, {321, 240}, {-320, -240}};
    for (const Size& s : sizes)
        EXPECT_EQ(MakeSnapshotFile(SnapshotFormat::kBmp, rgb.data(), s.w, s.h, "x"), whole) << s.w << "x" << s.h;
}

TEST(PaneSnapshot, FullDiskLeavesNoFileAndTellsTheUser) {
    ScopedViewerResources texts;
    TempDir dir;
    const std::string path = dir.file("snap.bmp");
    const std::vector<uint8_t> rgb = HalvesPicture();
    plat::ModalScript script;
    script.File(path).MessageBox(0, plat::IDOK);
    {
        kova_test::ScopedFileSizeLimit full(100000);
        EXPECT_FALSE(SavePaneSnapshot(nullptr, SnapshotFormat::kBmp, rgb.data(), 320, 240, FrameTime(), "CH1"));
    }
    EXPECT_TRUE(kova_test::FilesIn(dir.path()).empty());
    ASSERT_EQ(script.shown().size(), 2u);
    EXPECT_EQ(script.shown()[1].kind, plat::ModalKind::MessageBox);
    EXPECT_EQ(script.shown()[1].text, "The snapshot could not be saved to " + path + ".");
    EXPECT_EQ(script.shown()[1].caption, "KOVAViewer");
    EXPECT_EQ(script.pending(), 0u);
}

TEST(PaneSnapshot, FolderThatRefusesFilesTellsTheUser) {
    // No process, root included, can create files in /proc, nor under a path whose folder
    // is a file.
    ScopedViewerResources texts;
    TempDir dir;
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("plain"), "x"));
    for (const std::string& path : {std::string("/proc/snap.jpg"), dir.file("plain") + "/snap.jpg"}) {
        const std::vector<uint8_t> rgb = HalvesPicture();
        plat::ModalScript script;
        script.File(path).MessageBox(0, plat::IDOK);
        EXPECT_FALSE(SavePaneSnapshot(nullptr, SnapshotFormat::kJpeg, rgb.data(), 320, 240, FrameTime(), "CH1"));
        struct stat st{};
        EXPECT_NE(stat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(script.pending(), 0u) << path;
    }
    EXPECT_EQ(kova_test::FilesIn(dir.path()), std::vector<std::string>{"plain"});
}

TEST(PaneSnapshot, SavedWhereTheDialogSays) {
    TempDir dir;
    const std::vector<uint8_t> rgb = HalvesPicture();
    plat::ModalScript script;
    script.File(dir.file("a.bmp"));
    EXPECT_TRUE(SavePaneSnapshot(nullptr, SnapshotFormat::kBmp, rgb.data(), 320, 240, FrameTime(), "CH1"));
    EXPECT_EQ(ReadWholeFile(dir.file("a.bmp")).size(), 921654u);
    ASSERT_EQ(script.shown().size(), 1u);
    EXPECT_EQ(script.shown()[0].text, "2026-3-7 08-05-09(CH1).bmp");
    // Cancelled: nothing.
    script.File("");
    EXPECT_FALSE(SavePaneSnapshot(nullptr, SnapshotFormat::kJpeg, rgb.data(), 320, 240, FrameTime(), "CH1"));
    EXPECT_EQ(kova_test::FilesIn(dir.path()), std::vector<std::string>{"a.bmp"});
}

}  // namespace
