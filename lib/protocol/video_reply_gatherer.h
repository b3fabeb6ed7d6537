#pragma once
// The client half of TCP 912: one reply gathered from the reads of a connection and checked
// before anything uses it. Every reply is outside input: the head must name the channel that
// was asked for (or refuse the login), N must lie within the reply buffer, the frame
// header's byte count must be N, no frame may come without the image flag, and the channel
// name must end inside its field. Nothing past the reply's end is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lib/protocol/framed_reply.h"
#include "lib/protocol/video_protocol.h"

namespace video_protocol {

class ReplyGatherer : public protocol_framing::FramedReply {
public:
    // `askedChannel`: the channel of the request this reply answers.
    explicit ReplyGatherer(int32_t askedChannel) : FramedReply(kHeadBytes, kTrailBytes), asked_(askedChannel) {}

    // After Complete or Refused: the reply's head.
    const ReplyHead& Head() const { return head_; }
    // The N coded bytes (empty without a frame).
    const std::vector<uint8_t>& Frame() const { return Body(); }

private:
    State CheckHead(const uint8_t* bytes, size_t* bodyBytes) override;

    int32_t asked_;
    ReplyHead head_;
};

}  // namespace video_protocol
