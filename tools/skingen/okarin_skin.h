#pragma once
// The browser control viewer's pictures: background 202, every button and the speed slider.
#include <string>

namespace skingen {

// Writes <id>.rgb (raw top-down RGB, button states one after another) into `folder`.
void WriteOkarinSkin(const std::string& folder);

}  // namespace skingen
