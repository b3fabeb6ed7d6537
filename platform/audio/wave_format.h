#pragma once
// Wave format records as the programs describe sound: the classic format header fields
// (format tag, channels, rate, bytes per second, block alignment, bits, extra size) and
// the GSM 6.10 form, which adds the samples per block.
#include <cstdint>

namespace plat {

constexpr uint16_t kWaveFormatPcm = 1;
constexpr uint16_t kWaveFormatGsm610 = 0x31;

struct WaveFormat {
    uint16_t formatTag = kWaveFormatPcm;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 8000;
    uint32_t avgBytesPerSec = 16000;
    uint16_t blockAlign = 2;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 0;
};

struct Gsm610WaveFormat {
    WaveFormat format;
    uint16_t samplesPerBlock = 0;
};

// PCM with consistent block alignment and byte rate.
inline WaveFormat PcmFormat(uint32_t rate, uint16_t channels, uint16_t bits) {
    WaveFormat f;
    f.formatTag = kWaveFormatPcm;
    f.channels = channels;
    f.samplesPerSec = rate;
    f.bitsPerSample = bits;
    f.blockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.avgBytesPerSec = rate * f.blockAlign;
    return f;
}

// True for PCM the sound devices can take: 8 or 16 bits, 1 or 2 channels, 1000..192000 Hz,
// and alignment and byte rate that agree with those.
bool IsPlayablePcm(const WaveFormat& f);

}  // namespace plat
