#pragma once
// Checks of UTF-8 text: names and texts from outside are UTF-8, as the screens enter them.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// Length of the valid UTF-8 sequence at `p` (`left` bytes there, at least 1): shortest form,
// no surrogates, at most U+10FFFF; 0 when there is none. `cp` receives its code point.
size_t Utf8Sequence(const uint8_t* p, size_t left, uint32_t& cp);
// True when all `size` bytes at `p` are valid UTF-8.
bool IsUtf8(const uint8_t* p, size_t size);
inline bool IsUtf8(const std::string& text) {
    return IsUtf8(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace plat
