#pragma once
// WAV files built byte by byte from the RIFF layout, so readers are tested against the
// format itself and not only against what our writer makes.
#include <cstdint>
#include <vector>

#include "platform/base/little_endian.h"

namespace wav_bytes {

using Bytes = std::vector<uint8_t>;

// Byte by byte: GCC 12 at -O3 misreads a range insert into a fresh vector as an overflow.
inline void Tag(Bytes& b, const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i]));
}

inline Bytes FormatChunk(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    Bytes b;
    Tag(b, "fmt ");
    plat::AppendLe32(b, 16);
    plat::AppendLe16(b, tag);
    plat::AppendLe16(b, channels);
    plat::AppendLe32(b, rate);
    plat::AppendLe32(b, rate * channels * bits / 8);
    plat::AppendLe16(b, static_cast<uint16_t>(channels * bits / 8));
    plat::AppendLe16(b, bits);
    return b;
}

inline Bytes DataChunk(uint32_t declared, size_t present) {
    Bytes b;
    Tag(b, "data");
    plat::AppendLe32(b, declared);
    for (size_t i = 0; i < present; ++i) b.push_back(static_cast<uint8_t>(i));
    return b;
}

inline Bytes Riff(const std::vector<Bytes>& chunks) {
    Bytes body;
    Tag(body, "WAVE");
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    Tag(b, "RIFF");
    plat::AppendLe32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

}  // namespace wav_bytes
