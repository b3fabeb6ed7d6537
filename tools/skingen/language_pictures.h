#pragma once
// Pictures of the English language library: the program icon and the splash screen.
#include <string>

#include "canvas.h"

namespace skingen {

// Writes icon128.ppm (32x32) and splash101.ppm (400x240) into `folder`.
void WriteLanguagePictures(const std::string& folder);

// Small 16x16 button icons of the dialogs: add ('+'), remove ('-'), edit ('/'), move up ('^'),
// move down ('v'), browse ('.').
Canvas ButtonIcon(char kind);

}  // namespace skingen
