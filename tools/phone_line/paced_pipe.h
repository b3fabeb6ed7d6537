#pragma once
// One direction of the line: bytes wait here until the line's rate lets them arrive at the
// far end. A byte takes ten bit times (start bit, eight data bits, stop bit), so 9,600 bit/s
// carry 960 bytes a second. The pipe has no clock of its own; callers pass the time.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace phone {

class PacedPipe {
public:
    using Micros = uint64_t;

    explicit PacedPipe(uint32_t bitsPerSecond);

    void Push(const uint8_t* data, size_t size, Micros now);
    // Bytes that have crossed the line by `now`, from Front(); Consume takes them.
    size_t Ready(Micros now) const;
    const uint8_t* Front() const { return bytes_.data() + start_; }
    void Consume(size_t n);
    size_t Held() const { return bytes_.size() - start_; }
    // Microseconds until the next byte has crossed (0 when one is ready); -1 when empty.
    int64_t NextDue(Micros now) const;
    // The call ended: what was on the line is lost.
    void Clear();

private:
    const uint64_t byteNanos_;
    std::vector<uint8_t> bytes_;
    size_t start_ = 0;
    uint64_t sentUntilNanos_ = 0;  // when the last consumed byte finished crossing
};

}  // namespace phone
