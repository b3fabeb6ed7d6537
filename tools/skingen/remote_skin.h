#pragma once
// The monitoring client main window's pictures: background 129, the banner 146 and every
// button.
#include <string>

namespace skingen {

// Writes <id>.rgb (raw top-down RGB, button states one after another) into `folder`.
void WriteRemoteSkin(const std::string& folder);

}  // namespace skingen
