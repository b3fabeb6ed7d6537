#pragma once
// Icons of the alarm notice receiver's language library.
#include <string>

namespace skingen {

// Writes notice128.ppm (the quiet bell: window and tray icon) and notice130.ppm (the bell
// ringing, the other half of the blinking tray icon), both 32x32, into `folder`.
void WriteNoticePictures(const std::string& folder);

}  // namespace skingen
