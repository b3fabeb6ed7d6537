// Printing a pane: where the picture goes on the page, and a real PDF printed through the
// print dialog, read back with poppler's pdftoppm.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/base/process.h"
#include "platform/ui/modal_script.h"
#include "platform/ui/print/print_job.h"
#include "ppm_file.h"
#include "temp_dir.h"
#include "viewer/commands/pane_print.h"

using kova_test::Ppm;
using kova_test::ReadPpm;
using kova_test::TempDir;

namespace {

TEST(PanePrint, PictureAtTheLargestEvenScaleCentred) {
    struct Case {
        int width, height;
        plat::Rect rect;
    } cases[] = {
        // k = 15, made even: 14.
        {4800, 3600, {160, 120, 4640, 3480}},
        // k = 2 exactly.
        {640, 480, {0, 0, 640, 480}},
        // Height decides: k = min(10, 3) = 3, even 2.
        {3200, 900, {1280, 210, 1920, 690}},
        // Less than twice the picture: k = 1 would become 0 and print nothing; the scale stays 1.
        {639, 479, {159, 119, 479, 359}},
        {500, 300, {90, 30, 410, 270}},
        // A page smaller than the picture: scale 1, centred, cut at the page's edges.
        {200, 100, {-60, -70, 260, 170}},
    };
    for (const Case& c : cases) {
        const plat::Rect r = PanePrintRect(c.width, c.height);
        EXPECT_EQ(r.left, c.rect.left) << c.width << "x" << c.height;
        EXPECT_EQ(r.top, c.rect.top) << c.width << "x" << c.height;
        EXPECT_EQ(r.right, c.rect.right) << c.width << "x" << c.height;
        EXPECT_EQ(r.bottom, c.rect.bottom) << c.width << "x" << c.height;
    }
}

// A picture of four quadrants: red, green / blue, black (top-down RGB).
std::vector<uint8_t> QuadrantPicture() {
    std::vector<uint8_t> rgb(320 * 240 * 3);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 320; ++x) {
            uint8_t* p = &rgb[static_cast<size_t>(y * 320 + x) * 3];
            const bool right = x >= 160, lower = y >= 120;
            p[0] = !lower && !right ? 255 : 0;
            p[1] = !lower && right ? 255 : 0;
            p[2] = lower && !right ? 255 : 0;
        }
    return rgb;
}

bool Near(const uint8_t* px, int r, int g, int b) {
    return std::abs(px[0] - r) < 40 && std::abs(px[1] - g) < 40 && std::abs(px[2] - b) < 40;
}

TEST(PanePrint, PdfPageHoldsThePictureWhereTheGeometryPutsIt) {
    const std::string pdftoppm = plat::FindProgram("pdftoppm");
    ASSERT_FALSE(pdftoppm.empty()) << "pdftoppm (poppler-utils) is needed; scripts/install-deps installs it";
    TempDir dir;
    const std::string pdf = dir.file("pane.pdf");
    plat::ModalScript script;
    script.Print(pdf);
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::FromDialog(nullptr);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->PdfPath(), pdf);
    plat::SYSTEMTIME t{2026, 3, 6, 7, 8, 5, 9, 0};
    const std::vector<uint8_t> rgb = QuadrantPicture();
    ASSERT_TRUE(PrintPanePicture(*job, "20260307(CH1).QDR", rgb.data(), t));
    const int width = job->HorzRes(), height = job->VertRes();
    const plat::Rect r = PanePrintRect(width, height);
    ASSERT_GT(r.left, 0);
    ASSERT_GT(r.top, 0);

    ASSERT_EQ(plat::RunProgram(pdftoppm, {"pdftoppm", "-r", "40", "-singlefile", pdf, dir.file("page")}), 0);
    const Ppm page = ReadPpm(dir.file("page.ppm"));
    ASSERT_GT(page.width, 0);
    // Device units to the rendered page's pixels.
    const double sx = static_cast<double>(page.width) / width, sy = static_cast<double>(page.height) / height;
    auto at = [&](double fx, double fy) {
        const double x = r.left + fx * r.Width(), y = r.top + fy * r.Height();
        return page.At(static_cast<int>(x * sx), static_cast<int>(y * sy));
    };
    EXPECT_TRUE(Near(at(0.25, 0.25), 255, 0, 0));
    EXPECT_TRUE(Near(at(0.75, 0.25), 0, 255, 0));
    EXPECT_TRUE(Near(at(0.25, 0.75), 0, 0, 255));
    EXPECT_TRUE(Near(at(0.75, 0.75), 0, 0, 0));
    // Just inside the corners, and white just outside them.
    EXPECT_TRUE(Near(at(0.02, 0.02), 255, 0, 0));
    EXPECT_TRUE(Near(at(0.98, 0.98), 0, 0, 0));
    EXPECT_TRUE(Near(at(-0.03, 0.5), 255, 255, 255));
    EXPECT_TRUE(Near(at(1.03, 0.5), 255, 255, 255));
    EXPECT_TRUE(Near(at(0.5, -0.04), 255, 255, 255));
    EXPECT_TRUE(Near(at(0.5, 1.04), 255, 255, 255));
    // The caption: dark dots in the bottom 48th of the page, around its middle.
    int dark = 0;
    for (int y = page.height - page.height / 48; y < page.height; ++y)
        for (int x = page.width / 4; x < page.width * 3 / 4; ++x)
            if (page.At(x, y)[0] < 128) ++dark;
    EXPECT_GT(dark, 20);
}

TEST(PanePrint, CancelledDialogPrintsNothing) {
    plat::ModalScript script;
    script.Print("");
    EXPECT_EQ(plat::PrintJob::FromDialog(nullptr), nullptr);
    EXPECT_EQ(script.pending(), 0u);
}

TEST(PanePrint, UnwritableFileAbortsTheDocument) {
    std::unique_ptr<plat::PrintJob> job = plat::PrintJob::ToPdfFile("/proc/pane.pdf");
    const std::vector<uint8_t> rgb = QuadrantPicture();
    EXPECT_FALSE(PrintPanePicture(*job, "doc", rgb.data(), plat::SYSTEMTIME{2026, 3, 6, 7, 8, 5, 9, 0}));
}

TEST(PanePrint, CaptionNamesTheFramesTime) {
    EXPECT_EQ(PrintCaption(plat::SYSTEMTIME{2026, 3, 6, 7, 8, 5, 9, 0}), "08:05:09 Saturday, March 07, 2026");
}

}  // namespace
