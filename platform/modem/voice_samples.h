#pragma once
// What a voice call sends the modem: the sample mode it offers for a clip (its answer to
// AT+VSM=?), the clip's samples turned into that mode, and the DLE shielding of the stream.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"

namespace plat {

inline constexpr uint8_t kDle = 0x10;
inline constexpr uint8_t kEtx = 0x03;
inline constexpr uint8_t kCan = 0x18;

struct VoiceSampleMode {
    int id = 0;           // the compression method number for AT+VSM
    int bits = 16;        // 8 or 16
    bool isSigned = true; // 8-bit modes may be unsigned
};

// Picks linear 8 kHz sound from the modem's offer, one mode a line such as
// `129,"16-BIT LINEAR",(7200,8000,11025),(0),(0)`: 16 bits when offered, else 8 bits. None
// when the clip is not mono 8 kHz PCM or the modem offers no linear mode at 8 kHz.
std::optional<VoiceSampleMode> ChooseVoiceSampleMode(const std::vector<std::string>& offer,
                                                     const WaveFormat& clip);

// The clip's samples in the modem's mode (8- and 16-bit PCM in, as WAV keeps them).
std::vector<uint8_t> ConvertVoiceSamples(const std::vector<uint8_t>& samples, int clipBits,
                                         const VoiceSampleMode& mode);

// Appends `size` bytes with every DLE doubled, so none of them reads as a command.
void AppendDleShielded(const uint8_t* data, size_t size, std::vector<uint8_t>& out);

// DLE codes by which the modem reports that the far end is gone: busy tone, dial tone,
// silence and a hang-up.
bool IsFarEndGoneCode(uint8_t code);

}  // namespace plat
