/*
 * Checks and reads the client's settings replies. CheckHead validates status, N and slot against
 * the slot asked for before FramedReply waits for the blob. ReadWholeReply requires one buffer to
 * hold exactly one reply, and ReadVoiceDevices parses a list of names from a blob.
 */
#include "lib/protocol/settings_reply_gatherer.h"

#include <algorithm>
#include <cstdint>

#include "lib/persistence/blob.h"
#include "platform/base/little_endian.h"

namespace settings_protocol {

ReplyGatherer::State ReplyGatherer::CheckHead(const uint8_t* bytes, size_t* bodyBytes) {
    status_ = static_cast<int32_t>(plat::LoadLe32(bytes + kKindOffset));
    slot_ = static_cast<int32_t>(plat::LoadLe32(bytes + kSlotOffset));
    // Checked in 64 bits: a length near 2^31 must not wrap.
    const int64_t n = static_cast<int32_t>(plat::LoadLe32(bytes + kLengthOffset));
    if (status_ != kStatusNoSettings && status_ != kStatusSettings) return Fail("the status is neither 0 nor 1");
    if (n < 0 || n > static_cast<int64_t>(kMaxReplyBlobBytes))
        return Fail("the settings' byte count lies outside the reply buffer");
    // Status and N must agree: status 0 only with N 0, and status 1 only with N above 0.
    if (status_ == kStatusNoSettings && n != 0) return Fail("settings come with the status that says none follow");
    if (status_ == kStatusSettings && n == 0) return Fail("the status says settings follow but none do");
    // Because N was checked before, a refusal is accepted only as status 0 with N 0.
    if (slot_ == kRefused) return status_ == kStatusNoSettings ? State::Refused : Fail("settings come with a refusal");
    if (slot_ < 0 || slot_ >= kClientSlots) return Fail("the reply names a slot outside 0 to 15");
    // For example, asking for slot 3 and getting slot 4 fails.
    if (slot_ != asked_) return Fail("the reply names another slot than the one asked for");
    *bodyBytes = static_cast<size_t>(n);
    return State::NeedMore;
}

std::optional<SettingsReply> ReadWholeReply(const uint8_t* data, size_t size, int32_t askedSlot, std::string* why) {
    ReplyGatherer gatherer(askedSlot);
    size_t used = 0;
    // No bytes may come with no buffer at all: they are a reply cut short.
    const ReplyGatherer::State state = size > 0 ? gatherer.Add(data, size, &used) : ReplyGatherer::State::NeedMore;
    std::string problem;
    if (state == ReplyGatherer::State::Bad) problem = gatherer.Error();
    else if (state == ReplyGatherer::State::NeedMore) problem = "the reply is cut short";
    else if (used != size) problem = "bytes follow the reply";
    // Both Complete and Refused reach this return with no problem recorded.
    if (problem.empty()) return gatherer.Reply();
    if (why) *why = problem;
    return std::nullopt;
}

bool ReadVoiceDevices(const uint8_t* data, size_t size, std::vector<std::string>* names) {
    names->clear();
    BlobReader in(data, size);
    int count = 0;
    // Every name takes at least its 4-byte length, so a larger count cannot be in these bytes.
    const size_t most = std::min<size_t>(size / 4, INT32_MAX);
    if (!in.ReadIntInRange(count, 0, static_cast<int>(most))) return false;
    std::vector<std::string> read;
    for (int i = 0; i < count; ++i) {
        std::string name;
        if (!in.ReadString(name, kMaxVoiceDeviceName)) return false;
        if (name.find('\0') != std::string::npos) return false;
        read.push_back(std::move(name));
    }
    // Every byte must be used. If any are left over, the list fails and *names stays empty from
    // the clear above.
    if (in.offset() != size) return false;
    *names = std::move(read);
    return true;
}

}  // namespace settings_protocol
