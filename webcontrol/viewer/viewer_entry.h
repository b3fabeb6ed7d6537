#pragma once
// The web viewer's entry point: runs the viewer for one server modally on the calling
// user-interface thread and returns when the user closes it.
#include <string>

namespace okarin {
int RunViewer(const std::string& serverAddress);
}
