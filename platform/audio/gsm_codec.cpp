/*
 * Wraps libgsm handles set to WAV49 packing, so that GsmEncoder and GsmDecoder work in whole
 * 65-byte blocks of two frames. Each object owns one handle from construction to destruction. If
 * gsm_create fails the handle is null, ok() reports this, and Encode and Decode then return 0.
 */
#include "platform/audio/gsm_codec.h"

#include <gsm.h>

#include <cstring>

namespace plat {
namespace {

void* NewWav49Handle() {
    gsm g = gsm_create();
    if (g == nullptr) return nullptr;
    int one = 1;
    gsm_option(g, GSM_OPT_WAV49, &one);
    return g;
}

}  // namespace

GsmEncoder::GsmEncoder() : handle_(NewWav49Handle()) {}
GsmEncoder::~GsmEncoder() {
    if (handle_) gsm_destroy(static_cast<gsm>(handle_));
}

size_t GsmEncoder::Encode(const uint8_t* pcm, size_t pcmBytes, uint8_t* out) {
    if (!handle_) return 0;
    gsm g = static_cast<gsm>(handle_);
    // For example, 1300 PCM bytes make 2 blocks and 130 coded bytes; the last 20 bytes are not
    // coded.
    const size_t blocks = pcmBytes / kGsmPcmBlockBytes;
    for (size_t b = 0; b < blocks; ++b) {
        gsm_signal samples[kGsmBlockSamples];
        std::memcpy(samples, pcm + b * kGsmPcmBlockBytes, kGsmPcmBlockBytes);  // little-endian host
        uint8_t* block = out + b * kGsmBlockBytes;
        // With the WAV49 option the first frame of a pair takes 32 bytes, the second 33.
        gsm_encode(g, samples, block);
        gsm_encode(g, samples + 160, block + 32);
    }
    return blocks * kGsmBlockBytes;
}

GsmDecoder::GsmDecoder() : handle_(NewWav49Handle()) {}
GsmDecoder::~GsmDecoder() {
    if (handle_) gsm_destroy(static_cast<gsm>(handle_));
}

size_t GsmDecoder::Decode(const uint8_t* gsmData, size_t bytes, uint8_t* out) {
    if (!handle_) return 0;
    gsm g = static_cast<gsm>(handle_);
    // For example, 200 bytes make 3 blocks and 1920 PCM bytes; the last 5 bytes are ignored.
    const size_t blocks = bytes / kGsmBlockBytes;
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[kGsmBlockBytes];
        std::memcpy(block, gsmData + b * kGsmBlockBytes, kGsmBlockBytes);
        gsm_signal samples[kGsmBlockSamples];
        // The decoder reads a pair as 33 bytes, then 32 (libgsm's WAV49 convention).
        gsm_decode(g, block, samples);
        gsm_decode(g, block + 33, samples + 160);
        std::memcpy(out + b * kGsmPcmBlockBytes, samples, kGsmPcmBlockBytes);
    }
    return blocks * kGsmPcmBlockBytes;
}

}  // namespace plat
