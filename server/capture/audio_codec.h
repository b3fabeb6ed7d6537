#pragma once
// Codes 8 kHz 16-bit mono PCM as GSM 6.10 in 65-byte blocks of 320 samples, as the remote
// audio service sends it.
#include <cstdint>

#include "platform/audio/wave_format.h"

class CAudioCodec {
public:
    CAudioCodec();
    ~CAudioCodec() = default;

    // Codes the whole blocks of `pcmBytes` (640 bytes each) into `gsm`, which must hold
    // pcmBytes / 640 * 65 bytes; a remainder shorter than a block is not converted.
    // 1 with `*gsmBytes` set, else 0 (and `*gsmBytes` 0).
    int Convert(const uint8_t* pcm, int pcmBytes, uint8_t* gsm, int* gsmBytes);

    const plat::WaveFormat& SourceFormat() const { return m_source; }
    const plat::Gsm610WaveFormat& DestinationFormat() const { return m_destination; }

private:
    plat::WaveFormat m_source;
    plat::Gsm610WaveFormat m_destination;
};
