#pragma once
// Plays a WAV file in the background, as cameras do for their alarm sound. A new sound
// replaces the one playing. PCM WAV files only (8 or 16 bits, mono or stereo); anything
// else is refused. On the null device nothing is heard.
#include <string>

namespace plat {

// True when the file is a playable WAV file and has been handed to the player; false
// (nothing changes, and what plays goes on) otherwise.
bool PlaySoundFile(const std::string& path);
// Stops what is playing; nothing when nothing plays.
void StopSound();

}  // namespace plat
