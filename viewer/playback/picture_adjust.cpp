/*
 * Maps picture bytes through one 256-entry table, and bounds the bytes an adjustment may touch.
 */
#include "viewer/playback/picture_adjust.h"

#include <algorithm>

void AdjustContrastBrightness(uint8_t* picture, size_t bytes, int brightness, int contrast) {
    // One table for both steps: every byte value maps the same way.
    uint8_t table[256];
    for (int v = 0; v < 256; ++v) {
        // Contrast 64 turns v = 200 into 64*72/128 = 36, so 164; brightness 150 then adds 22, for
        // 186.
        const int t = contrast * (v - 128) / 128;  // truncates towards zero
        const int c = std::clamp(t + 128, 0, 255);
        table[v] = static_cast<uint8_t>(std::clamp(c + (brightness - 128), 0, 255));
    }
    for (size_t i = 0; i < bytes; ++i) picture[i] = table[picture[i]];
}

size_t AdjustedBytes(int width, int height, size_t capacity) {
    if (width <= 0 || height <= 0) return 0;
    // Both factors are widened to 64 bits first, so even INT_MAX x INT_MAX x 3 fits.
    const uint64_t bytes = uint64_t{static_cast<uint32_t>(width)} * static_cast<uint32_t>(height) * 3;
    return bytes < capacity ? static_cast<size_t>(bytes) : capacity;
}
