#pragma once
// WAV (RIFF "WAVE") files: the format chunk and the sound data, read by our own parser.
// Files come from users and remote settings, so every size is checked against the bytes
// present.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"

namespace plat {

struct WavClip {
    WaveFormat format;
    uint16_t samplesPerBlock = 0;  // from the format's extra bytes, for GSM 6.10
    std::vector<uint8_t> data;     // whole blocks only
    bool cut = false;              // the data chunk ran past the end of the file
};

// Parses a whole file image. False with `error` set when it is not a RIFF WAVE file with a
// format chunk and a data chunk. Data cut short by the end of the file is kept up to the
// last whole block.
bool ParseWav(const uint8_t* bytes, size_t size, WavClip* clip, std::string* error);
// The standard 44-byte header (RIFF, a 16-byte "fmt " chunk, "data") followed by the samples;
// empty when the samples do not fit the header's 32-bit sizes.
std::vector<uint8_t> BuildWav(const WaveFormat& format, const uint8_t* samples, size_t bytes);

// Reads and parses a file of at most `maxBytes`.
bool ReadWavFile(const std::string& path, WavClip* clip, std::string* error,
                 size_t maxBytes = 64u << 20);

}  // namespace plat
