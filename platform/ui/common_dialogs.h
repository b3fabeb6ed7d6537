#pragma once
// The colour chooser and the folder browser. Both ask the modal hook first, as every modal
// does, so tests answer them without a window.
#include <string>

#include "platform/draw/geometry.h"

namespace plat {

class Wnd;

// Lets the user choose a colour, starting at `colour`; false (colour unchanged) when cancelled.
bool ChooseColour(Wnd* owner, COLORREF& colour);
// Lets the user choose a folder, starting at `folder`; false (folder unchanged) when cancelled.
bool BrowseForFolder(Wnd* owner, const std::string& title, std::string& folder);

}  // namespace plat
