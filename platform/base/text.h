#pragma once
// Text from outside on its way into a line of a log or of the error stream.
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

}  // namespace plat
