#pragma once
// The server's main window on an X display of the test's: after a camera was renamed from
// afar, the camera's cell shows the new name. The label is drawn the way the server draws it
// (its own live display code, over a black picture) to learn which pixels its letters fill;
// the window's grab must show those pixels in the label's colour.
#include <sys/types.h>

#include <string>

#include "x_window_driver.h"

namespace kova_test {

struct ServerWindowResult {
    std::string failure;      // the step that failed; empty: none
    int newLetterPixels = 0;  // pixels the new name's letters fill
    double newShown = 0;      // the part of them the window shows in the label's colour
    // The same for the old name's letters where the new name's are not.
    int oldLetterPixels = 0;
    double oldShown = 0;
};

// Waits up to `seconds` for the cell of camera `camera` (of `cameras`, laid out as at the
// first start) in the main window of process `server` to show `newName`, and measures how
// much of `newName` and `oldName` it shows.
ServerWindowResult CheckServerWindowLabel(XWindowDriver& x, pid_t server, int cameras, int camera,
                                          const std::string& newName, const std::string& oldName, int seconds);

}  // namespace kova_test
