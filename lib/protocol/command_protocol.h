#pragma once
// The one-byte commands of TCP 81 and the catalogue reply, over byte buffers. No socket here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace command_protocol {

enum class Action {
    Ignore,
    Play,        // value: catalogue entry 0-39
    Speed,       // value: pan/tilt/zoom speed index 0-8
    Port,        // value: pan/tilt/zoom serial port index 0-3
    Direction,   // value: 0 backward, 1 forward
    Step,        // value: frames per playback turn (0, 1, 2, 4, 6, 8)
    Catalogue,   // send the recording list
    Ptz,         // value: pan/tilt/zoom command code 600-611
};

struct Command {
    Action action = Action::Ignore;
    int value = 0;
    bool operator==(const Command&) const = default;
};

// What one received byte asks for.
Command Decode(uint8_t byte);
// The byte a client sends for `command`, or -1 when no byte asks for it: Decode(byte) gives
// the command back.
int Encode(const Command& command);
// The byte that asks for the recording list.
inline constexpr uint8_t kCatalogueRequest = 'T';

inline constexpr size_t kReadBytes = 255;
inline constexpr size_t kTextBytes = 8188;                  // text and its NUL
inline constexpr size_t kMaxReplyBytes = 4 + kTextBytes;    // 8,192

// Writes the catalogue reply: int32 L + 4, then L bytes of names each followed by a line
// feed. Names are taken in order while they fit whole with the NUL that ends the text in
// 8,188 bytes; the rest are left out. `out` must hold kMaxReplyBytes. Returns L + 4.
size_t BuildCatalogue(const std::vector<std::string>& names, uint8_t* out);

}  // namespace command_protocol
