#pragma once
// The client's gathering of a reply laid out as a fixed head, a body whose size the head
// gives, and a few trailing bytes without meaning (the video, settings and audio replies all
// are). The head is checked by the owner before a byte of the body is waited for; nothing
// past the reply's end is taken, so replies that arrive back to back stay apart.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace protocol_framing {

class FramedReply {
public:
    enum class State { NeedMore, Complete, Refused, Bad };

    virtual ~FramedReply() = default;

    // Takes bytes of the reply from `data`; *used tells how many (the rest belongs to what
    // follows). Complete: the head and body are there. Refused: the server refused the
    // login. Bad: the reply cannot be used and the connection must end (Error says why).
    // Once not NeedMore, the state stays and nothing more is taken.
    State Add(const uint8_t* data, size_t size, size_t* used);

    State state() const { return state_; }
    const std::string& Error() const { return error_; }

protected:
    FramedReply(size_t headBytes, size_t trailBytes) : head_(headBytes), trailBytes_(trailBytes) {}

    // Called once when the head is whole. Returns NeedMore with *bodyBytes set to the body's
    // size, or Refused, or Fail(...).
    virtual State CheckHead(const uint8_t* head, size_t* bodyBytes) = 0;
    State Fail(const char* why);

    const uint8_t* HeadBytes() const { return head_.data(); }
    const std::vector<uint8_t>& Body() const { return body_; }

private:
    std::vector<uint8_t> head_;
    size_t haveHead_ = 0;
    size_t trailBytes_;
    size_t bodyBytes_ = 0;
    std::vector<uint8_t> body_;
    size_t haveTrail_ = 0;
    State state_ = State::NeedMore;
    std::string error_;
};

}  // namespace protocol_framing
