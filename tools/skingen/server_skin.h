#pragma once
// The server main window's pictures: background 512 and every button and slider picture.
#include <string>

namespace skingen {

// Writes <id>.rgb (raw top-down RGB, button states one after another) into `folder`.
void WriteServerSkin(const std::string& folder);

}  // namespace skingen
