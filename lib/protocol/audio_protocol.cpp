/*
 * Frames the sound messages of TCP 914. WriteReply wraps GSM bytes the server has already placed.
 * ReplyGatherer only checks the 4-byte head, and FramedReply gathers the body and counts the 3
 * trailing bytes.
 */
#include "lib/protocol/audio_protocol.h"

#include <cstring>

#include "platform/base/little_endian.h"

namespace audio_protocol {

size_t WriteReply(uint8_t* buffer, size_t capacity, size_t n) {
    // n is bounded by kMaxGsmBytes first, so the sum on the right cannot overflow.
    if (n > kMaxGsmBytes || capacity < kLengthBytes + n + kTrailBytes) return 0;
    plat::StoreLe32(buffer, static_cast<uint32_t>(n));
    std::memset(buffer + kLengthBytes + n, 0, kTrailBytes);
    return kLengthBytes + n + kTrailBytes;
}

std::array<uint8_t, kRequestBytes> BuildRequest() { return {}; }

ReplyGatherer::State ReplyGatherer::CheckHead(const uint8_t* bytes, size_t* bodyBytes) {
    // Checked in 64 bits: a length near 2^31 must not wrap.
    const int64_t n = static_cast<int32_t>(plat::LoadLe32(bytes));
    if (n < 0 || n > static_cast<int64_t>(kMaxGsmBytes)) return Fail("the sound's byte count lies outside the reply buffer");
    // For example, N 130 is two blocks and passes, while N 100 fails.
    if (n % static_cast<int64_t>(kGsmBlockBytes) != 0) return Fail("the sound is not whole 65-byte blocks");
    *bodyBytes = static_cast<size_t>(n);
    return State::NeedMore;
}

size_t ReplyGatherer::DroppedBytes() const {
    const size_t n = Body().size();
    // For example, a body of 361 blocks (23,465 bytes) drops 65 bytes, the first block received.
    return n > kMaxClientGsmBytes ? n - kMaxClientGsmBytes : 0;
}

std::span<const uint8_t> ReplyGatherer::Gsm() const {
    if (state() != State::Complete) return {};
    return std::span<const uint8_t>(Body()).subspan(DroppedBytes());
}

}  // namespace audio_protocol
