#pragma once
// Plays a WAV file in the background, as cameras do for their alarm sound. A new sound
// replaces the one playing. PCM WAV files only (8 or 16 bits, mono or stereo); anything
// else is refused. On the null device nothing is heard.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"

namespace plat {

// True when the file is a playable WAV file and has been handed to the player; false
// (nothing changes, and what plays goes on) otherwise.
bool PlaySoundFile(const std::string& path);
// Plays sound held in memory (samples in `format`) the same way, so a recording need not
// pass through a file to be heard; false (nothing changes) when the format is not playable.
bool PlaySoundSamples(const WaveFormat& format, std::vector<uint8_t> samples);
// Stops what is playing; nothing when nothing plays.
void StopSound();

}  // namespace plat
