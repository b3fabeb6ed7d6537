#pragma once
// The client half of TCP 913: the reply to a get, gathered from the reads of a connection
// and checked before anything uses it. Every reply is outside input: the status must be 0 or
// 1, the slot the one asked for (or -1, a refused login), N must keep the reply within the
// 102,400-byte buffer, a reply without settings carries none and one with settings carries
// some. Nothing past the reply's end is taken.
//
// The N bytes hold the camera's settings blob, then the server's voice modem lines. Only the
// settings code knows where the blob ends; it hands the bytes after it to ReadVoiceDevices.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "lib/protocol/framed_reply.h"
#include "lib/protocol/settings_protocol.h"

namespace settings_protocol {

// A client asks for the cameras 0 to 15 whatever the server has.
inline constexpr int32_t kClientSlots = 16;
// The largest N of a reply: 263 + N never exceeds the reply buffer.
inline constexpr size_t kMaxReplyBlobBytes = kBufferBytes - kGetRequestBytes;
inline constexpr int32_t kStatusNoSettings = 0;
inline constexpr int32_t kStatusSettings = 1;
// A modem line's name is shown in a list; a longer one is not a name.
inline constexpr size_t kMaxVoiceDeviceName = 255;

// A checked reply to a get.
struct SettingsReply {
    // The camera's settings came (status 1); else the camera is disabled or missing, or the
    // login was refused, and `body` is empty.
    bool hasSettings = false;
    // The N bytes after the head: the settings blob, then the voice modem lines.
    std::vector<uint8_t> body;
};

class ReplyGatherer : public protocol_framing::FramedReply {
public:
    // `askedSlot`: the camera slot of the get this reply answers (0 to 15).
    explicit ReplyGatherer(int32_t askedSlot) : FramedReply(kHeadBytes, kTrailBytes), asked_(askedSlot) {}

    // After Complete: whether the camera's settings came (status 1), or the camera is
    // disabled or missing (status 0).
    bool HasSettings() const { return status_ == kStatusSettings; }
    int32_t Slot() const { return slot_; }
    // The N bytes after the head: the settings blob and the voice modem lines.
    const std::vector<uint8_t>& Settings() const { return Body(); }
    // After Complete or Refused: the reply as its user needs it.
    SettingsReply Reply() const { return {HasSettings(), Body()}; }

private:
    State CheckHead(const uint8_t* bytes, size_t* bodyBytes) override;

    int32_t asked_;
    int32_t status_ = kStatusNoSettings;
    int32_t slot_ = 0;
};

// Checks `size` bytes that hold one whole reply to a get for `askedSlot` and nothing more (a
// reply that came whole, as over the modem link). The reply, or nothing when it is refused
// or not one whole reply; `why` (may be null) then says why.
std::optional<SettingsReply> ReadWholeReply(const uint8_t* data, size_t size, int32_t askedSlot, std::string* why);

// Reads the list that follows the settings blob: an int32 count, then as many strings (each
// an int32 length and that many bytes), ending exactly at `size`. False, leaving `names`
// empty, for a count or a length that leaves these bytes, a name longer than
// kMaxVoiceDeviceName or holding a NUL, or bytes after the last name.
bool ReadVoiceDevices(const uint8_t* data, size_t size, std::vector<std::string>* names);

}  // namespace settings_protocol
