/*
 * Sorts a settings reply into usable, stale or damaged by checking, in order, its size, the camera
 * slot it names and its announced length N. Only a reply that passes all three is compared with
 * the camera asked for. Each failed check writes its reason to `why`.
 */
#include "settings_reply_check.h"

#include "lib/protocol/settings_protocol.h"
#include "platform/base/little_endian.h"

namespace monitor {

SettingsReplyCheck CheckSettingsReply(const uint8_t* reply, size_t size, int asked, std::string* why) {
    using namespace settings_protocol;
    auto damaged = [&](const std::string& text) {
        if (why) *why = text;
        return SettingsReplyCheck::Damaged;
    };
    if (size < kGetRequestBytes || size > kBufferBytes) return damaged("a reply of " + std::to_string(size) + " bytes");
    const int32_t slot = static_cast<int32_t>(plat::LoadLe32(reply + kSlotOffset));
    if (slot < 0 || slot >= kSlots) return damaged("camera " + std::to_string(slot));
    const int32_t n = static_cast<int32_t>(plat::LoadLe32(reply + kLengthOffset));
    // A negative N is refused before the cast to size_t, where it would wrap to a huge value. N
    // must equal exactly the bytes past the request header.
    if (n < 0 || static_cast<size_t>(n) != size - kGetRequestBytes)
        return damaged("N " + std::to_string(n) + " in a reply of " + std::to_string(size) + " bytes");
    return slot == asked ? SettingsReplyCheck::Use : SettingsReplyCheck::Stale;
}

}  // namespace monitor
