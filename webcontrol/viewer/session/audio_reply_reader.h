#pragma once
// One TCP 914 reply gathered from the reads of a connection: int32 N, N bytes of GSM data
// and 3 trailing bytes. N must lie within the reply buffer (0 to 230,169 bytes); nothing past
// the reply's end is taken.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace okarin {

class AudioReplyReader {
public:
    enum class State { NeedMore, Complete, Bad };
    static constexpr size_t kMaxData = 230169;

    State Add(const uint8_t* data, size_t size, size_t* used);
    void Reset();
    const uint8_t* Data() const { return data_.data(); }
    size_t Size() const { return data_.size(); }
    const std::string& Error() const { return error_; }

private:
    State state_ = State::NeedMore;
    uint8_t head_[4] = {};
    size_t haveHead_ = 0;
    size_t length_ = 0;
    std::vector<uint8_t> data_;
    size_t haveTrail_ = 0;
    std::string error_;
};

}  // namespace okarin
