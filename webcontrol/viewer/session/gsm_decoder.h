#pragma once
// Turns the GSM 6.10 data of one audio reply (65-byte blocks) into 16-bit PCM at 8,000
// samples per second. Each reply is decoded as a stream of its own, as the server codes each
// reply's sound afresh.
#include <cstddef>
#include <cstdint>
#include <string>

namespace okarin {

class CGsmDecoder {
public:
    // The most blocks one reply may decode: 360 blocks give 230,400 bytes of sound (14.4 s),
    // the size of a channel's sound buffer.
    static constexpr size_t kMaxBlocks = 360;

    // Decodes the whole blocks of `source` (an incomplete last block is left out; blocks
    // past kMaxBlocks or past `capacity` are cut) into `destination`. True with *decoded set
    // on success; false with the reason in *error (nothing to decode, no decoder).
    bool Convert(const uint8_t* source, size_t length, uint8_t* destination, size_t capacity, size_t* decoded,
                 std::string* error);
};

}  // namespace okarin
