/*
 * Add builds one reply from reads split anywhere. It takes the 4-byte little-endian count, then
 * that many data bytes, then 3 trailing bytes that are counted but not kept. Through `used` it
 * reports how much of the input it took. Once the state is Complete or Bad it takes nothing more
 * until Reset.
 */
#include "audio_reply_reader.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"

namespace okarin {

void AudioReplyReader::Reset() {
    state_ = State::NeedMore;
    haveHead_ = 0;
    length_ = 0;
    data_.clear();
    haveTrail_ = 0;
}

AudioReplyReader::State AudioReplyReader::Add(const uint8_t* data, size_t size, size_t* used) {
    size_t at = 0;
    if (state_ == State::NeedMore && haveHead_ < 4) {
        const size_t n = std::min(size, 4 - haveHead_);
        std::memcpy(head_ + haveHead_, data, n);
        haveHead_ += n;
        at += n;
        if (haveHead_ == 4) {
            const int32_t n32 = static_cast<int32_t>(plat::LoadLe32(head_));
            // The sign is checked before the cast to size_t, where a negative count would become a
            // huge length.
            if (n32 < 0 || static_cast<size_t>(n32) > kMaxData) {
                error_ = "the sound's byte count lies outside the reply buffer";
                state_ = State::Bad;
            } else {
                length_ = static_cast<size_t>(n32);
                data_.reserve(length_);
            }
        }
    }
    if (state_ == State::NeedMore && haveHead_ == 4) {
        const size_t n = std::min(size - at, length_ - data_.size());
        data_.insert(data_.end(), data + at, data + at + n);
        at += n;
        if (data_.size() == length_) {
            // With N = 0 the data step takes nothing, and the reply is complete after 7 bytes.
            const size_t t = std::min(size - at, size_t{3} - haveTrail_);
            haveTrail_ += t;
            at += t;
            if (haveTrail_ == 3) state_ = State::Complete;
        }
    }
    if (used) *used = at;
    return state_;
}

}  // namespace okarin
