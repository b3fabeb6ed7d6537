/*
 * Decodes one UTF-8 sequence at a time from the pattern of its lead byte and checks it; IsUtf8
 * walks a buffer sequence by sequence and fails at the first invalid one.
 */
#include "platform/base/utf8.h"

namespace plat {

size_t Utf8Sequence(const uint8_t* p, size_t left, uint32_t& cp) {
    const uint8_t b = p[0];
    size_t n = 0;
    uint32_t min = 0;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if ((b & 0xE0) == 0xC0) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (n > left) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, below the 0x80 a two-byte sequence needs, so it
    // yields 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

bool IsUtf8(const uint8_t* p, size_t size) {
    for (size_t i = 0; i < size;) {
        uint32_t cp = 0;
        const size_t n = Utf8Sequence(p + i, size - i, cp);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

}  // namespace plat
