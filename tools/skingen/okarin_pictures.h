#pragma once
// Pictures of the browser control's English library and of its module.
#include <string>

namespace skingen {

// Writes okarin274.ppm (16x16, the recording dialog's browse button) into `folder`.
void WriteOkarinLanguagePictures(const std::string& folder);

// Writes okarin_toolbox1.ppm (16x15, the control module's tool box picture) into `folder`.
void WriteOkarinModulePictures(const std::string& folder);

}  // namespace skingen
