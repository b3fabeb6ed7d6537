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

#include "lib/protocol/video_protocol.h"

namespace video_protocol {

class ReplyGatherer {
public:
    enum class State { NeedMore, Complete, Refused, Bad };

    // `askedChannel`: the channel of the request this reply answers.
    explicit ReplyGatherer(int32_t askedChannel) : asked_(askedChannel) {}

    // Takes bytes of the reply from `data`; *used tells how many (the rest belongs to what
    // follows). Complete: Head() and Frame() hold the reply. Refused: the server refused the
    // login. Bad: the reply cannot be used and the connection must end (Error says why).
    // Once not NeedMore, the state stays and nothing more is taken.
    State Add(const uint8_t* data, size_t size, size_t* used);

    State state() const { return state_; }
    const ReplyHead& Head() const { return head_; }
    // The N coded bytes (empty without a frame).
    const std::vector<uint8_t>& Frame() const { return frame_; }
    const std::string& Error() const { return error_; }

private:
    State CheckHead();
    State Fail(const char* why);

    int32_t asked_;
    State state_ = State::NeedMore;
    uint8_t headBytes_[kHeadBytes] = {};
    size_t haveHead_ = 0;
    ReplyHead head_;
    std::vector<uint8_t> frame_;
    size_t haveTrail_ = 0;
    std::string error_;
};

}  // namespace video_protocol
