#include "lib/protocol/video_reply_gatherer.h"

#include <algorithm>
#include <cstring>

namespace video_protocol {

ReplyGatherer::State ReplyGatherer::Fail(const char* why) {
    error_ = why;
    frame_.clear();
    return state_ = State::Bad;
}

ReplyGatherer::State ReplyGatherer::CheckHead() {
    if (std::memchr(headBytes_ + kReplyName, 0, kReplyNameField) == nullptr)
        return Fail("the channel name does not end inside its field");
    ReadReplyHead(headBytes_, kHeadBytes, &head_);
    if (head_.channel == kRefused) return state_ = State::Refused;
    if (head_.channel != asked_) return Fail("the reply names another channel than the one asked for");
    if (head_.length < 0 || static_cast<size_t>(head_.length) > kMaxCodedBytes)
        return Fail("the frame's byte count lies outside the reply buffer");
    if (head_.imageFlag != 0 && head_.imageFlag != 1) return Fail("the image flag is neither 0 nor 1");
    if (head_.imageFlag == 0 && head_.length != 0) return Fail("a frame comes without the image flag");
    if (head_.imageFlag == 1 && head_.header.dataBytes != head_.length)
        return Fail("the frame header's byte count differs from the reply's");
    frame_.reserve(static_cast<size_t>(head_.length));
    return State::NeedMore;
}

ReplyGatherer::State ReplyGatherer::Add(const uint8_t* data, size_t size, size_t* used) {
    size_t at = 0;
    if (state_ == State::NeedMore && haveHead_ < kHeadBytes) {
        const size_t n = std::min(size, kHeadBytes - haveHead_);
        std::memcpy(headBytes_ + haveHead_, data, n);
        haveHead_ += n;
        at += n;
        if (haveHead_ == kHeadBytes) CheckHead();
    }
    if (state_ == State::NeedMore && haveHead_ == kHeadBytes) {
        const size_t wanted = static_cast<size_t>(head_.length) - frame_.size();
        const size_t n = std::min(size - at, wanted);
        frame_.insert(frame_.end(), data + at, data + at + n);
        at += n;
        if (frame_.size() == static_cast<size_t>(head_.length)) {
            // The trailing bytes carry nothing; they are only counted.
            const size_t t = std::min(size - at, kTrailBytes - haveTrail_);
            haveTrail_ += t;
            at += t;
            if (haveTrail_ == kTrailBytes) state_ = State::Complete;
        }
    }
    if (used) *used = at;
    return state_;
}

}  // namespace video_protocol
