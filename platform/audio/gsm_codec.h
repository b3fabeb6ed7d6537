#pragma once
// GSM 6.10 in the 65-byte blocks of WAV files (two 160-sample frames packed together, 320
// samples per block), over libgsm. Encoding takes 16-bit little-endian mono PCM at 8 kHz.
// Each coder keeps its state from call to call, like a conversion stream; use a new one
// for an unrelated stream.
#include <cstddef>
#include <cstdint>

namespace plat {

constexpr size_t kGsmBlockSamples = 320;
constexpr size_t kGsmBlockBytes = 65;
constexpr size_t kGsmPcmBlockBytes = kGsmBlockSamples * 2;  // 640

class GsmEncoder {
public:
    GsmEncoder();
    ~GsmEncoder();
    GsmEncoder(const GsmEncoder&) = delete;
    GsmEncoder& operator=(const GsmEncoder&) = delete;

    bool ok() const { return handle_ != nullptr; }
    // Codes the whole blocks of `pcmBytes` into `out` (room for pcmBytes / 640 * 65 bytes);
    // a remainder shorter than a block is not coded. Returns the bytes written.
    size_t Encode(const uint8_t* pcm, size_t pcmBytes, uint8_t* out);

private:
    void* handle_;
};

class GsmDecoder {
public:
    GsmDecoder();
    ~GsmDecoder();
    GsmDecoder(const GsmDecoder&) = delete;
    GsmDecoder& operator=(const GsmDecoder&) = delete;

    bool ok() const { return handle_ != nullptr; }
    // Decodes the whole 65-byte blocks of `gsm` into `out` (room for bytes / 65 * 640 bytes
    // of 16-bit PCM); a trailing partial block is ignored. Returns the bytes written.
    size_t Decode(const uint8_t* gsm, size_t bytes, uint8_t* out);

private:
    void* handle_;
};

}  // namespace plat
