#pragma once
// Contrast, then brightness, applied to a picture's bytes in place (values 0-255, 128 for
// no change). Qt-free.
#include <cstddef>
#include <cstdint>

void AdjustContrastBrightness(uint8_t* picture, size_t bytes, int brightness, int contrast);
