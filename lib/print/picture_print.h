#pragma once
// A 320x240 picture printed on one page: the whole picture at the largest even whole-number
// scale that fits the page, centred, with a caption line centred below it at the bottom of
// the page. The viewer prints a pane so and the browser control a snapshot.
#include <cstdint>
#include <string>

#include "platform/draw/geometry.h"

namespace plat {
class PrintJob;
}

// The picture's rectangle on a printable area of `width` x `height` device units. The scale
// is even (so dots of the picture stay whole pairs) and at least 1: a page smaller than
// twice the picture still gets the picture at its own size.
plat::Rect PanePrintRect(int width, int height);

// Prints the 320x240 top-down RGB picture `rgb` with `caption` as the line under it, as
// document `docName` on one page of `job`. A page the printer refuses aborts the document.
// True when the document was printed.
bool PrintPictureWithCaption(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                             const std::string& caption);
