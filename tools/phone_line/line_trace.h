#pragma once
// The line's trace: what each computer told its modem and heard back, the calls, and the
// bytes that crossed the line, as hex or, when decoding, as the packet link's frames. One
// line each, stamped with the seconds since the line started.
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame_trace.h"

namespace phone {

class LineTrace {
public:
    using Micros = uint64_t;

    // `out` may be null (no trace); it stays the caller's.
    LineTrace(std::FILE* out, bool decode, Micros start) : out_(out), decode_(decode), start_(start) {}

    // Text between a computer and its modem: `arrow` is ">" for what the computer wrote.
    void Text(Micros now, char end, const char* arrow, const std::string& bytes);
    void Event(Micros now, const std::string& what);
    // Bytes that arrived at the far end; `from` is 0 for A, 1 for B.
    void Data(Micros now, int from, const uint8_t* data, size_t size);
    // A call ended: the decoders forget incomplete frames.
    void CallEnded();

private:
    void Line(Micros now, const std::string& text);

    std::FILE* out_;
    const bool decode_;
    const Micros start_;
    FrameTrace frames_[2];
};

}  // namespace phone
