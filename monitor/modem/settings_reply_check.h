#pragma once
// A settings reply from a site is outside input: it is used only when it answers the camera
// that was asked for and its N matches the bytes that arrived (263 + N, within the reply
// buffer). A whole reply for another camera answers an earlier request that the user gave
// up waiting for. Byte buffers only.
#include <cstddef>
#include <cstdint>
#include <string>

namespace monitor {

enum class SettingsReplyCheck { Use, Stale, Damaged };

// Checks `reply` (`size` bytes) against a request for camera `asked`; for a damaged reply
// `why` (may be null) says what is wrong.
SettingsReplyCheck CheckSettingsReply(const uint8_t* reply, size_t size, int asked, std::string* why);

}  // namespace monitor
