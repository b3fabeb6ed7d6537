#pragma once
// Reads one direction of a data call as the packet link's frames, for the line's trace: one
// line per packet ("fm10", channel, message id, fragment, size, kind, whether its check
// byte is right) and one per run of bytes that belongs to no packet. The bytes are whatever
// a modem line sent, so nothing in them is trusted: only a header with a sane length is
// taken, and at most one packet is held while it is incomplete.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phone {

class FrameTrace {
public:
    void Feed(const uint8_t* data, size_t size, std::vector<std::string>& lines);
    // The call ended: an incomplete packet is forgotten.
    void Reset();
    size_t Held() const { return held_.size(); }

private:
    void Skip(size_t n);
    void FlushSkipped(std::vector<std::string>& lines);

    std::vector<uint8_t> held_;
    size_t skipped_ = 0;
    std::string skippedText_;  // the first of the skipped bytes, shown escaped
};

}  // namespace phone
