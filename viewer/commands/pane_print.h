#pragma once
// A pane's picture printed on one page: the whole 320x240 picture (never the zoom window) at
// the largest even whole-number scale that fits the page, centred, with the frame's time
// centred below it at the bottom of the page.
#include <cstdint>
#include <string>

#include "platform/base/systime.h"
#include "platform/draw/geometry.h"

namespace plat {
class PrintJob;
}

// The picture's rectangle on a printable area of `width` x `height` device units. The scale
// is even (so dots of the picture stay whole pairs) and at least 1: a page smaller than
// twice the picture still gets the picture at its own size.
plat::Rect PanePrintRect(int width, int height);

// "08:05:09 Saturday, March 07, 2026": the caption under the picture.
std::string PrintCaption(const plat::SYSTEMTIME& time);

// Prints the 320x240 top-down RGB picture `rgb` with the caption of `time` as document
// `docName` on one page of `job`. A page the printer refuses aborts the document. True when
// the document was printed.
bool PrintPanePicture(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                      const plat::SYSTEMTIME& time);
// The same with `caption` as the line under the picture.
bool PrintPictureWithCaption(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                             const std::string& caption);
