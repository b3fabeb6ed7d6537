/*
 * Fills a WaveClip from a file through plat::ReadWavFile and writes one with plat::BuildWav and
 * WriteFileAtomically. Read drops the old samples and error first, so after a failure the record
 * holds no samples and LastError gives the reason. The two formats change only when every check
 * passes.
 */
#include "platform/audio/wave_clip.h"

#include <string_view>

#include "platform/audio/wav_file.h"
#include "platform/base/files.h"

bool WaveClip::Read(const std::string& path) {
    FreeData();
    error_.clear();
    plat::WavClip parsed;
    if (!plat::ReadWavFile(path, &parsed, &error_)) return false;
    if (parsed.cut) {
        error_ = path + ": the sound data is cut short";
        return false;
    }
    const plat::WaveFormat& f = parsed.format;
    // The tag is tested on its own so that the message names a non-PCM format before the fuller
    // check below.
    if (f.formatTag != plat::kWaveFormatPcm) {
        error_ = path + ": format " + std::to_string(f.formatTag) + " is not PCM sound";
        return false;
    }
    if (!plat::IsPlayablePcm(f)) {
        error_ = path + ": PCM of " + std::to_string(f.channels) + " channels, " + std::to_string(f.bitsPerSample) +
                 " bits at " + std::to_string(f.samplesPerSec) + " Hz cannot be played";
        return false;
    }
    fileFormat = f;
    // No extra format bytes are kept, so the stored format claims none.
    fileFormat.extraSize = 0;
    outputFormat = fileFormat;
    samples = std::move(parsed.data);
    return true;
}

bool WaveClip::Write(const std::string& path, const plat::WaveFormat& format, const uint8_t* samples,
                     uint32_t sampleBytes) {
    const std::vector<uint8_t> bytes = plat::BuildWav(format, samples, sampleBytes);
    // Empty only when the samples exceed the 32-bit size fields; otherwise the image has at least
    // 44 bytes.
    if (bytes.empty()) return false;
    return plat::WriteFileAtomically(path,
                                     std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void WaveClip::FreeData() {
    samples.clear();
    // Clearing alone keeps the capacity, so this also asks the vector to give its memory back.
    samples.shrink_to_fit();
}

bool IsVoiceCallFormat(const plat::WaveFormat& format) {
    // All three must match exactly: 8 kHz 16-bit stereo is refused.
    return format.channels == 1 && format.samplesPerSec == 8000 && format.bitsPerSample == 16;
}
