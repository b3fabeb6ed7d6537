/*
 * Formats the frame's time as local time with weekday and month names and prints it under the pane
 * picture through PrintPictureWithCaption.
 */
#include "viewer/commands/pane_print.h"

#include "lib/print/picture_print.h"

std::string PrintCaption(const plat::SYSTEMTIME& time) {
    return plat::FormatLocalTime("%H:%M:%S %A, %B %d, %Y", plat::SystemTimeToTime(time));
}

bool PrintPanePicture(plat::PrintJob& job, const std::string& docName, const uint8_t* rgb,
                      const plat::SYSTEMTIME& time) {
    return PrintPictureWithCaption(job, docName, rgb, PrintCaption(time));
}
