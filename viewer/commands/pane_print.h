#pragma once
// A pane's picture printed on one page: the whole 320x240 picture (never the zoom window) at
// the largest even whole-number scale that fits the page, centred, with the frame's time
// centred below it at the bottom of the page.
#include <cstdint>
#include <string>

#include "lib/print/picture_print.h"
#include "platform/base/systime.h"

// "08:05:09 Saturday, March 07, 2026": the caption under the picture.
std::string PrintCaption(const plat::SYSTEMTIME& time);

// Prints the 320x240 top-down RGB picture `rgb` with the caption of `time` as document
// `docName` on one page of `job`. A page the printer refuses aborts the document. True when
// the document was printed.
bool PrintPanePicture(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                      const plat::SYSTEMTIME& time);
