#pragma once
// Pictures of the English language library: the program icon and the splash screen.
#include <string>

namespace skingen {

// Writes icon128.ppm (32x32) and splash101.ppm (400x240) into `folder`.
void WriteLanguagePictures(const std::string& folder);

}  // namespace skingen
