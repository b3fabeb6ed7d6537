#pragma once
// Text from outside on its way into a line of a log or of the error stream.
#include <cstddef>
#include <string>

namespace plat {

// Bytes below 0x20 and 0x7F: what could end a line early or forge another.
inline bool IsControlByte(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// `text` with every control byte replaced by `with`.
inline std::string ReplaceControlBytes(std::string text, char with) {
    for (char& c : text)
        if (IsControlByte(c)) c = with;
    return text;
}

// The longest prefix of UTF-8 `text` of at most `maxBytes` bytes that ends at a character
// boundary, so a cut text never ends in half a character.
inline size_t Utf8PrefixLength(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text.size();
    size_t cut = maxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

}  // namespace plat
