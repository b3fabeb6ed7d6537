/*
 * Paces one direction of the line. Push appends bytes, Ready says how many the elapsed time has
 * carried across, and Consume takes them and advances the send clock by one byte time each. The
 * bytes live in one vector that is read from start_, and it is trimmed once everything in it is
 * consumed or most of it is.
 */
#include "paced_pipe.h"

#include <algorithm>

namespace phone {

// One byte takes ten bit times, in nanoseconds: 38400 bit/s gives 260416 ns per byte. A rate of 0
// turns pacing off.
PacedPipe::PacedPipe(uint32_t bitsPerSecond)
    : byteNanos_(bitsPerSecond == 0 ? 0 : 10ull * 1000000000ull / bitsPerSecond) {}

void PacedPipe::Push(const uint8_t* data, size_t size, Micros now) {
    // An idle line starts sending now, not where it last stopped.
    if (Held() == 0) sentUntilNanos_ = std::max(sentUntilNanos_, now * 1000);
    // When everything was consumed, the vector is emptied cheaply before new bytes are appended.
    if (start_ > 0 && start_ == bytes_.size()) {
        bytes_.clear();
        start_ = 0;
    }
    bytes_.insert(bytes_.end(), data, data + size);
}

size_t PacedPipe::Ready(Micros now) const {
    if (byteNanos_ == 0) return Held();
    const uint64_t nowNanos = now * 1000;
    if (nowNanos <= sentUntilNanos_) return 0;
    // At 260416 ns per byte, 1 ms after sentUntilNanos_ gives 3 ready bytes, and never more than
    // are held.
    return static_cast<size_t>(std::min<uint64_t>(Held(), (nowNanos - sentUntilNanos_) / byteNanos_));
}

void PacedPipe::Consume(size_t n) {
    n = std::min(n, Held());
    start_ += n;
    sentUntilNanos_ += n * byteNanos_;
    // Keep the buffer from growing with what was already sent.
    if (start_ > 65536 && start_ * 2 > bytes_.size()) {
        bytes_.erase(bytes_.begin(), bytes_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
}

int64_t PacedPipe::NextDue(Micros now) const {
    if (Held() == 0) return -1;
    if (byteNanos_ == 0) return 0;
    const uint64_t due = sentUntilNanos_ + byteNanos_;
    const uint64_t nowNanos = now * 1000;
    // Rounds up to whole microseconds, so a caller that waits this long never wakes before the
    // byte is due.
    return due <= nowNanos ? 0 : static_cast<int64_t>((due - nowNanos + 999) / 1000);
}

void PacedPipe::Clear() {
    bytes_.clear();
    start_ = 0;
}

}  // namespace phone
