#pragma once
// The sound messages of TCP 914 over byte buffers. A request is 8 bytes whose content means
// nothing; a reply is an int32 N (little-endian), N bytes of GSM 6.10 in 65-byte blocks of
// 320 samples, and 3 trailing bytes. No socket here.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "lib/protocol/framed_reply.h"

namespace audio_protocol {

inline constexpr size_t kRequestBytes = 8;
inline constexpr size_t kLengthBytes = 4;
inline constexpr size_t kTrailBytes = 3;
inline constexpr size_t kReplyBufferBytes = 230432;
// The most GSM bytes a reply can carry: N + 7 never exceeds the reply buffer.
inline constexpr size_t kMaxGsmBytes = kReplyBufferBytes - kLengthBytes - kTrailBytes;
inline constexpr size_t kGsmBlockBytes = 65;
// A client decodes one reply into a play buffer of 230,400 bytes: 360 blocks of 320
// 16-bit samples.
inline constexpr size_t kMaxClientBlocks = 360;
inline constexpr size_t kMaxClientGsmBytes = kMaxClientBlocks * kGsmBlockBytes;

// The server half: writes N and the 3 zero trailing bytes around `n` GSM bytes already
// placed at offset kLengthBytes of `buffer`. Returns n + 7, or 0 when that does not fit
// `capacity`.
size_t WriteReply(uint8_t* buffer, size_t capacity, size_t n);

// The client's request: 8 zero bytes.
std::array<uint8_t, kRequestBytes> BuildRequest();

// The client half: one reply gathered from the reads of a connection and checked before
// anything uses it. N must lie within the reply buffer and be whole blocks. A reply with
// more sound than a client plays at once (a server that gathered long without being asked)
// is taken whole, and Gsm() keeps its newest kMaxClientBlocks blocks.
class ReplyGatherer : public protocol_framing::FramedReply {
public:
    ReplyGatherer() : FramedReply(kLengthBytes, kTrailBytes) {}

    // After Complete: the GSM blocks to play (empty for N 0).
    std::span<const uint8_t> Gsm() const;
    // After Complete: the older GSM bytes left out of Gsm().
    size_t DroppedBytes() const;

private:
    State CheckHead(const uint8_t* bytes, size_t* bodyBytes) override;
};

}  // namespace audio_protocol
