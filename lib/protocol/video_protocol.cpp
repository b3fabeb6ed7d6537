/*
 * Reads and writes the TCP 912 layouts at fixed offsets in caller buffers. RequestGatherer fills
 * one 264-byte array across reads and hands it to ParseRequest. WriteReply writes a reply's head
 * and trail around coded bytes the caller places at offset 260, and ReadReplyHead reads that head
 * back. Every text goes through FixedText or PutText, so a written field always keeps a NUL and a
 * read never leaves its field.
 */
#include "lib/protocol/video_protocol.h"

#include <algorithm>
#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/text.h"

namespace video_protocol {
namespace {

std::string FixedText(const uint8_t* field, size_t width) {
    const char* text = reinterpret_cast<const char*>(field);
    // Bounded by the field, so a name without its NUL never reads into the next field.
    return std::string(text, strnlen(text, width - 1));
}

// Zeroing the whole field first leaves the text NUL-ended with zeros after it; at most width - 1
// bytes and no more than maxChars are copied, cut at a character boundary, e.g. a 40-byte name in
// the 64-byte reply name field keeps at most 30 bytes.
void PutText(uint8_t* field, size_t width, const std::string& text, size_t maxChars) {
    std::memset(field, 0, width);
    std::memcpy(field, text.data(), plat::Utf8PrefixLength(text, std::min(maxChars, width - 1)));
}

}  // namespace

VideoRequest ParseRequest(const uint8_t* bytes) {
    VideoRequest r;
    r.name = FixedText(bytes + kNameOffset, kTextField);
    r.password = FixedText(bytes + kPasswordOffset, kTextField);
    r.channel = static_cast<int32_t>(plat::LoadLe32(bytes + kChannelOffset));
    return r;
}

RequestGatherer::State RequestGatherer::Add(const uint8_t* data, size_t size) {
    // A finished request stays readable through Request() until the next Add, which starts the
    // array over.
    if (complete_) {
        have_ = 0;
        complete_ = false;
    }
    // Bytes past the request's end are not taken: with 200 gathered and a read of 100, 64 are
    // copied and the request completes.
    size = std::min(size, kRequestBytes - have_);
    std::memcpy(bytes_ + have_, data, size);
    have_ += size;
    if (have_ < kRequestBytes) return State::NeedMore;
    complete_ = true;
    return State::Complete;
}

size_t WriteReply(uint8_t* buffer, size_t capacity, const ReplyHead& head) {
    // Both checks come before any write, so a 0 return leaves the buffer as it was; the N coded
    // bytes between head and trail are never written here.
    if (head.length < 0) return 0;
    const size_t total = kHeadBytes + static_cast<size_t>(head.length) + kTrailBytes;
    if (total > capacity) return 0;
    plat::StoreLe32(buffer + kReplyImageFlag, static_cast<uint32_t>(head.imageFlag));
    plat::StoreLe32(buffer + kReplyAlarmFlag, static_cast<uint32_t>(head.alarmFlag));
    PutText(buffer + kReplyName, kReplyNameField, head.name, kReplyNameChars);
    // time and header go out as their in-memory bytes, unconverted.
    std::memcpy(buffer + kReplyTime, &head.time, sizeof head.time);
    std::memcpy(buffer + kReplyHeader, &head.header, sizeof head.header);
    plat::StoreLe32(buffer + kReplyChannel, static_cast<uint32_t>(head.channel));
    plat::StoreLe32(buffer + kReplyLength, static_cast<uint32_t>(head.length));
    std::memset(buffer + kHeadBytes + head.length, 0, kTrailBytes);
    return total;
}

size_t WriteNoFrameReply(uint8_t* buffer, size_t capacity, int32_t channel) {
    ReplyHead head;
    head.channel = channel;
    return WriteReply(buffer, capacity, head);
}

bool ReadReplyHead(const uint8_t* buffer, size_t size, ReplyHead* head) {
    if (size < kHeadBytes) return false;
    head->imageFlag = static_cast<int32_t>(plat::LoadLe32(buffer + kReplyImageFlag));
    head->alarmFlag = static_cast<int32_t>(plat::LoadLe32(buffer + kReplyAlarmFlag));
    head->name = FixedText(buffer + kReplyName, kReplyNameField);
    std::memcpy(&head->time, buffer + kReplyTime, sizeof head->time);
    std::memcpy(&head->header, buffer + kReplyHeader, sizeof head->header);
    head->channel = static_cast<int32_t>(plat::LoadLe32(buffer + kReplyChannel));
    head->length = static_cast<int32_t>(plat::LoadLe32(buffer + kReplyLength));
    return true;
}

void WriteRequest(uint8_t* out, const std::string& name, const std::string& password, int32_t channel) {
    std::memset(out, 0, kRequestBytes);
    plat::StoreLe32(out, static_cast<uint32_t>(1));
    PutText(out + kNameOffset, kTextField, name, kTextField - 1);
    PutText(out + kPasswordOffset, kTextField, password, kTextField - 1);
    plat::StoreLe32(out + kChannelOffset, static_cast<uint32_t>(channel));
}

}  // namespace video_protocol
