/*
 * Add moves through up to three phases in one call while bytes last: it fills the head, then the
 * body once CheckHead accepts the head, then it counts the trailing bytes. Fail records the reason
 * and drops the body.
 */
#include "lib/protocol/framed_reply.h"

#include <algorithm>
#include <cstring>

namespace protocol_framing {

FramedReply::State FramedReply::Fail(const char* why) {
    error_ = why;
    body_.clear();
    return state_ = State::Bad;
}

FramedReply::State FramedReply::Add(const uint8_t* data, size_t size, size_t* used) {
    size_t at = 0;
    if (state_ == State::NeedMore && haveHead_ < head_.size()) {
        // The head bytes always come from the start of data, since at is still 0 here.
        const size_t n = std::min(size, head_.size() - haveHead_);
        std::memcpy(head_.data() + haveHead_, data, n);
        haveHead_ += n;
        at += n;
        if (haveHead_ == head_.size()) {
            state_ = CheckHead(head_.data(), &bodyBytes_);
            // Memory is reserved only after the head passes, so a refused or bad head never
            // allocates for the length it claims.
            if (state_ == State::NeedMore) body_.reserve(bodyBytes_);
        }
    }
    if (state_ == State::NeedMore && haveHead_ == head_.size()) {
        // For example, a read of 10 bytes with 3 body bytes and 3 trailing bytes missing takes 6
        // of them and leaves 4 for the next reply.
        const size_t n = std::min(size - at, bodyBytes_ - body_.size());
        body_.insert(body_.end(), data + at, data + at + n);
        at += n;
        // A zero-length body reaches this check at once, so a head followed only by trailing bytes
        // completes.
        if (body_.size() == bodyBytes_) {
            // The trailing bytes carry nothing; they are only counted.
            const size_t t = std::min(size - at, trailBytes_ - haveTrail_);
            haveTrail_ += t;
            at += t;
            if (haveTrail_ == trailBytes_) state_ = State::Complete;
        }
    }
    if (used) *used = at;
    return state_;
}

}  // namespace protocol_framing
