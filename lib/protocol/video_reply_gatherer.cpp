/*
 * Checks the 260-byte head of a 912 reply for ReplyGatherer and reports N through bodyBytes for
 * the body that follows; Fail carries the broken rule.
 */
#include "lib/protocol/video_reply_gatherer.h"

#include <cstring>

namespace video_protocol {

ReplyGatherer::State ReplyGatherer::CheckHead(const uint8_t* bytes, size_t* bodyBytes) {
    // Tested on the raw bytes before parsing, since FixedText alone would cut an unended name
    // without notice.
    if (std::memchr(bytes + kReplyName, 0, kReplyNameField) == nullptr)
        return Fail("the channel name does not end inside its field");
    ReadReplyHead(bytes, kHeadBytes, &head_);
    // A refusal returns before the channel, length and flag checks, so those fields of its head go
    // unchecked.
    if (head_.channel == kRefused) return State::Refused;
    if (head_.channel != asked_) return Fail("the reply names another channel than the one asked for");
    if (head_.length < 0 || static_cast<size_t>(head_.length) > kMaxCodedBytes)
        return Fail("the frame's byte count lies outside the reply buffer");
    if (head_.imageFlag != 0 && head_.imageFlag != 1) return Fail("the image flag is neither 0 nor 1");
    if (head_.imageFlag == 0 && head_.length != 0) return Fail("a frame comes without the image flag");
    if (head_.imageFlag == 1 && head_.header.dataBytes != head_.length)
        return Fail("the frame header's byte count differs from the reply's");
    *bodyBytes = static_cast<size_t>(head_.length);
    return State::NeedMore;
}

}  // namespace video_protocol
