/*
 * Checks a WaveFormat against what the sound devices take.
 */
#include "platform/audio/wave_format.h"

namespace plat {

bool IsPlayablePcm(const WaveFormat& f) {
    if (f.formatTag != kWaveFormatPcm) return false;
    if (f.bitsPerSample != 8 && f.bitsPerSample != 16) return false;
    if (f.channels < 1 || f.channels > 2) return false;
    if (f.samplesPerSec < 1000 || f.samplesPerSec > 192000) return false;
    // For example, 16-bit stereo needs blockAlign 4, and at 44100 Hz an avgBytesPerSec of 176400.
    if (f.blockAlign != f.channels * f.bitsPerSample / 8) return false;
    return f.avgBytesPerSec == f.samplesPerSec * f.blockAlign;
}

}  // namespace plat
