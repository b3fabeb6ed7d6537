#pragma once
// Whether two colours are the same to the eye: each of red, green and blue within
// `tolerance` (scaling, compression and text smoothing move them a little).
#include <cstdlib>

#include "platform/draw/geometry.h"

namespace kova_test {

inline bool NearColour(plat::COLORREF a, plat::COLORREF b, int tolerance = 24) {
    auto d = [tolerance](int x, int y) { return std::abs(x - y) <= tolerance; };
    return d(plat::GetRValue(a), plat::GetRValue(b)) && d(plat::GetGValue(a), plat::GetGValue(b)) &&
           d(plat::GetBValue(a), plat::GetBValue(b));
}

}  // namespace kova_test
