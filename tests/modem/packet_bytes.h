#pragma once
// Packets of the modem link written byte by byte from the layout (not by the link's own
// writer), for the tests of the parser and the link.
#include <cstdint>
#include <cstring>
#include <vector>

struct RawPacket {
    int32_t channel = 1;
    int32_t id = 1;
    int32_t count = 1;
    int32_t index = 0;
    int32_t length = -1;  // -1: 35 + payload
    uint8_t kind = 1;
    int check = -1;       // -1: computed
    uint8_t burst = 1;
    std::vector<uint8_t> payload;

    std::vector<uint8_t> Bytes() const {
        const int32_t len = length >= 0 || length < -1 ? length : static_cast<int32_t>(35 + payload.size());
        std::vector<uint8_t> b(35, 0);
        std::memcpy(b.data(), "fm10", 4);
        auto put = [&](size_t at, int32_t v) {
            for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
        };
        put(4, channel);
        put(8, id);
        put(12, count);
        put(16, index);
        put(20, len);
        b[32] = kind;
        uint32_t sum = static_cast<uint32_t>(id) + static_cast<uint32_t>(len);
        for (uint8_t x : payload) sum += static_cast<uint8_t>(x ^ static_cast<uint8_t>(index));
        b[33] = check >= 0 ? static_cast<uint8_t>(check) : (kind >= 2 ? 0xAA : static_cast<uint8_t>(sum));
        b[34] = burst;
        b.insert(b.end(), payload.begin(), payload.end());
        return b;
    }
};

inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
    std::vector<uint8_t> v(size);
    for (size_t i = 0; i < size; ++i) v[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}
