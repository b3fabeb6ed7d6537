#pragma once
// Pictures of the browser control's English library.
#include <string>

namespace skingen {

// Writes okarin274.ppm (16x16, the recording dialog's browse button) into `folder`.
void WriteOkarinLanguagePictures(const std::string& folder);

}  // namespace skingen
