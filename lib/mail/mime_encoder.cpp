/*
 * Converts bytes to and from base64 by streaming bits through a small accumulator. Encode pushes
 * eight bits in for each byte and takes six out for each character; Decode does the reverse. Both
 * keep no state between calls and share only the alphabet and its reverse lookup.
 */
#include "lib/mail/mime_encoder.h"

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Six-bit value of an alphabet character, -1 for anything else. Bytes above 127 are refused
// rather than looked up by their low bits, where they would pass as letters.
int SextetOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string CBase64Coder::Encode(const uint8_t* bytes, size_t count) const {
    std::string out;
    out.reserve((count + 2) / 3 * 4);
    uint32_t held = 0;
    int bits = 0;
    for (size_t i = 0; i < count; ++i) {
        held = (held << 8) | bytes[i];
        bits += 8;
        // Fewer than 6 bits are left before each new byte, so at most 13 live bits are held.
        // Higher bits shifted out of `held` are cut off by the 0x3F mask.
        while (bits >= 6) {
            bits -= 6;
            out += kAlphabet[(held >> bits) & 0x3F];
        }
    }
    // The 2 or 4 leftover bits are shifted up with zero fill. For "Ma", 16 bits give T and W, and
    // the last 4 bits become E. One "=" then pads the text to "TWE=".
    if (bits > 0) out += kAlphabet[(held << (6 - bits)) & 0x3F];
    while (out.size() % 4 != 0) out += '=';
    return out;
}

int CBase64Coder::Decode(const std::string& text, std::vector<uint8_t>& out) const {
    out.clear();
    out.reserve(text.size() * 3 / 4 + 1);
    uint32_t held = 0;
    int bits = 0;
    for (const char ch : text) {
        if (ch == '=') continue;
        const int v = SextetOf(static_cast<unsigned char>(ch));
        if (v < 0) {
            out.clear();
            return 0;
        }
        held = (held << 6) | static_cast<uint32_t>(v);
        bits += 6;
        // Every 8 bits gathered give one byte. Fewer than 8 bits left at the end (2 for "TWE") are
        // dropped.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>(held >> bits));
        }
    }
    return static_cast<int>(out.size());
}
