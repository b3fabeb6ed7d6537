/*
 * Gathers the recording list into a fixed 8,192-byte array. Add takes the 4-byte count first and
 * then bytes up to the total it gives, and Names splits the complete text at line feeds.
 */
#include "lib/protocol/catalogue_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"

namespace command_protocol {

CatalogueGatherer::State CatalogueGatherer::Add(const uint8_t* data, size_t size, size_t* used) {
    size_t at = 0;
    while (state_ == State::NeedMore && at < size) {
        // First the count, then up to the end it gives.
        const size_t n = std::min(size - at, (total_ == 0 ? 4 : total_) - have_);
        std::memcpy(bytes_ + have_, data + at, n);
        have_ += n;
        at += n;
        // The count includes its own 4 bytes. A count of exactly 4 completes at once below and
        // gives no names.
        if (total_ == 0 && have_ == 4) {
            // The count is read as signed, so a value with the top bit set is negative and refused
            // rather than huge.
            const int64_t count = static_cast<int32_t>(plat::LoadLe32(bytes_));
            if (count < 4 || count > static_cast<int64_t>(kMaxReplyBytes)) {
                error_ = "the recording list's byte count lies outside 4 to 8,192";
                state_ = State::Bad;
                break;
            }
            total_ = static_cast<size_t>(count);
        }
        if (total_ != 0 && have_ == total_) state_ = State::Complete;
    }
    if (used) *used = at;
    return state_;
}

std::vector<std::string> CatalogueGatherer::Names() const {
    std::vector<std::string> names;
    if (state_ != State::Complete) return names;
    const char* text = reinterpret_cast<const char*>(bytes_ + 4);
    // The scan is bounded by the reply's length, so text without a NUL still stops at the reply's
    // end.
    const size_t length = strnlen(text, total_ - 4);
    size_t start = 0;
    for (size_t i = 0; i < length; ++i) {
        if (text[i] != '\n') continue;
        // Two line feeds in a row give an empty name.
        names.emplace_back(text + start, i - start);
        start = i + 1;
    }
    return names;
}

}  // namespace command_protocol
