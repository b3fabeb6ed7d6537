/*
 * Fixes the 8 kHz mono 16-bit PCM source and GSM 6.10 destination formats, and converts each
 * buffer with a fresh encoder, so no coder state carries from one call to the next.
 */
#include "server/capture/audio_codec.h"

#include "platform/audio/gsm_codec.h"

CAudioCodec::CAudioCodec() {
    m_source = plat::PcmFormat(8000, 1, 16);
    m_source.extraSize = 18;
    plat::WaveFormat& d = m_destination.format;
    d.formatTag = plat::kWaveFormatGsm610;
    d.channels = 1;
    d.samplesPerSec = 8000;
    // 8000 samples a second over 320 per block gives 25 blocks, times 65 bytes makes 1625.
    d.avgBytesPerSec = 1625;
    d.blockAlign = 65;
    d.bitsPerSample = 0;
    d.extraSize = 2;
    m_destination.samplesPerBlock = 320;
}

int CAudioCodec::Convert(const uint8_t* pcm, int pcmBytes, uint8_t* gsm, int* gsmBytes) {
    // A null count pointer is the only failure that leaves nothing written.
    if (gsmBytes == nullptr) return 0;
    *gsmBytes = 0;
    // An empty input passes even with null buffers.
    if (pcmBytes < 0 || (pcmBytes > 0 && (pcm == nullptr || gsm == nullptr))) return 0;
    // A fresh coder per call: each conversion is a stream of its own.
    plat::GsmEncoder encoder;
    if (!encoder.ok()) return 0;
    *gsmBytes = static_cast<int>(encoder.Encode(pcm, static_cast<size_t>(pcmBytes), gsm));
    return 1;
}
