#pragma once
// Weights 0.299, 0.587 and 0.114 times 2,048 (in whole numbers, computed exactly) for the
// first, second and third byte of a pixel, per byte value, so a pixel's grey is three
// look-ups, two additions and a shift. The grey picture of the motion detector and the
// luma of the block frame codec are the same number.
#include <cstdint>

struct GreyWeights {
    int first[256];
    int second[256];
    int third[256];
};

constexpr GreyWeights MakeGreyWeights() {
    GreyWeights t{};
    for (int v = 0; v < 256; ++v) {
        t.first[v] = v * 612352 / 1000;
        t.second[v] = v * 1202176 / 1000;
        t.third[v] = v * 233472 / 1000;
    }
    return t;
}

inline constexpr GreyWeights kGreyWeights = MakeGreyWeights();

inline uint8_t GreyOfPixel(const uint8_t* p) {
    return static_cast<uint8_t>((kGreyWeights.first[p[0]] + kGreyWeights.second[p[1]] + kGreyWeights.third[p[2]]) >> 11);
}
