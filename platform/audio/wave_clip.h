#pragma once
// A recorded message as the voice calls play it and the clip dialog records it: the format
// of a WAV file and its samples. Clips come from users and remote settings, so the file is
// parsed with every size checked against the bytes present, and only the plain PCM sound
// that voice modems and sound cards take is accepted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"

struct WaveClip {
    plat::WaveFormat fileFormat;    // the "fmt " chunk as read
    plat::WaveFormat outputFormat;  // what a wave output device is opened with
    std::vector<uint8_t> samples;   // the "data" chunk

    uint32_t SampleBytes() const { return static_cast<uint32_t>(samples.size()); }

    // Fills the record from a WAV file; false on any failure, with the reason in LastError().
    // A file cut short or in a format other than PCM (8 or 16 bits, one or two channels) is
    // refused.
    bool Read(const std::string& path);
    // Writes a WAV file: a private temporary file beside `path`, renamed over it once
    // complete, so a reader never sees half a clip and a failed write leaves the old file.
    static bool Write(const std::string& path, const plat::WaveFormat& format, const uint8_t* samples,
                      uint32_t sampleBytes);
    void FreeData();

    const std::string& LastError() const { return error_; }

private:
    std::string error_;
};

// True when the clip can go into a voice call: one channel, 8,000 samples a second, 16 bits.
bool IsVoiceCallFormat(const plat::WaveFormat& format);
