#pragma once
// Other programs' top-level windows, as the window manager lists them through its standard
// properties (the client list of the root window and each window's UTF-8 name). Where that
// cannot be asked (no X11 display, or a window manager that keeps no such list) nothing is
// found.
#include <functional>
#include <string>
#include <vector>

namespace plat {

// True when a top-level window titled exactly `utf8Title` is on the desktop.
bool TopLevelWindowTitled(const std::string& utf8Title);

// Test seam: the titles the desktop shows; an empty function asks the window manager again.
void SetDesktopWindowTitlesForTest(std::function<std::vector<std::string>()> titles);

}  // namespace plat
