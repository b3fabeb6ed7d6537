#pragma once
// The browser control's viewer, for the control that a page places: a modal 800x600 dialog
// showing the server's sixteen channels. Runs on the calling UI thread and returns when the
// user closes it.
#include <string>

namespace okarin {
int RunViewer(const std::string& serverAddress);
}
