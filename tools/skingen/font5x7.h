#pragma once
// A 5x7 bitmap font of capitals, digits and a few signs (lower case draws as capitals).
#include <cstdint>

namespace skingen {

// Seven rows, bit 4 the leftmost pixel; an unknown character gives a blank.
const uint8_t* Glyph5x7(char c);

}  // namespace skingen
