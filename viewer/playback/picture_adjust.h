#pragma once
// Contrast, then brightness, applied to a picture's bytes in place (values 0-255, 128 for
// no change). Qt-free.
#include <cstddef>
#include <cstdint>

void AdjustContrastBrightness(uint8_t* picture, size_t bytes, int brightness, int contrast);

// The bytes of a `width` x `height` RGB picture that lie inside a buffer of `capacity` bytes:
// a header's size, however damaged, never takes an adjustment past the picture's buffer.
size_t AdjustedBytes(int width, int height, size_t capacity);
