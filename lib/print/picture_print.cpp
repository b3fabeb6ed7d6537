/*
 * Prints a 320x240 RGB picture on one page. PanePrintRect places the picture, and
 * PrintPictureWithCaption runs the job from StartDoc to EndDoc: it paints the page white, converts
 * the picture to a DIB, stretches it into that rectangle and draws the caption in black.
 */
#include "lib/print/picture_print.h"

#include <algorithm>
#include <vector>

#include "lib/pictures/image_helpers.h"
#include "platform/draw/dc.h"
#include "platform/ui/print/print_job.h"

namespace {

constexpr int kPictureWidth = 320;
constexpr int kPictureHeight = 240;

}  // namespace

plat::Rect PanePrintRect(int width, int height) {
    const int fit = std::min(width / kPictureWidth, height / kPictureHeight);
    // Clearing the low bit rounds the fit down to an even number. For example, a 2480x3508 page
    // fits min(7, 14) = 7, so the scale is 6 and the picture is 1920x1440 at left 280. A fit of 0
    // or 1 becomes 1.
    const int scale = std::max(1, fit & ~1);
    const int w = kPictureWidth * scale, h = kPictureHeight * scale;
    // On a page narrower or shorter than 320x240, these offsets go negative and the picture spills
    // past both edges equally.
    const int left = (width - w) / 2, top = (height - h) / 2;
    return {left, top, left + w, top + h};
}

bool PrintPictureWithCaption(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                             const std::string& caption) {
    if (!job.StartDoc(docName) || !job.StartPage()) {
        job.AbortDoc();
        return false;
    }
    const int width = job.HorzRes(), height = job.VertRes();
    plat::Dc& dc = job.dc();
    dc.FillSolidRect({0, 0, width, height}, plat::Rgb(255, 255, 255));
    std::vector<uint8_t> dib(static_cast<size_t>(kPictureWidth) * kPictureHeight * 3);
    RgbToDib24(kPictureWidth, kPictureHeight, rgb, dib.data());
    dc.StretchDib(PanePrintRect(width, height), kPictureWidth, kPictureHeight, dib.data());

    plat::Font font;
    font.face = "DejaVu Serif";
    // The caption is a 48th of the page height tall, and at least 1 unit.
    font.height = std::max(1, height / 48);
    dc.SelectFont(font);
    dc.SetTextColor(plat::Rgb(0, 0, 0));
    dc.SetBkMode(plat::TRANSPARENT);
    const plat::Size extent = dc.GetTextExtent(caption);
    // The text's top is at height - extent.cy, so the line ends at the page's bottom edge.
    dc.TextOut((width - extent.cx) / 2, height - extent.cy, caption);
    if (job.EndPage() <= 0) {
        job.AbortDoc();
        return false;
    }
    return job.EndDoc();
}
