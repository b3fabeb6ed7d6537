#pragma once
// A stand-in microphone for the recorder's tests: it hears a 1 kHz tone.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/audio/wave_device.h"

namespace tone_wave_in {

// A microphone hearing a 1 kHz tone: it gives `total` bytes as fast as they are read, then
// stays quiet until stopped. Everything it gave is kept for comparison.
class ToneWaveIn : public plat::WaveIn {
public:
    ToneWaveIn(size_t total, std::vector<uint8_t>* given, std::atomic<bool>* done)
        : total_(total), given_(given), done_(done) {}
    size_t Read(uint8_t* buffer, size_t bytes, plat::Event& stop) override {
        bytes &= ~size_t{1};
        bytes = std::min(bytes, total_ - given_->size());
        if (bytes == 0) {
            *done_ = true;
            stop.Wait();
            return 0;
        }
        for (size_t i = 0; i < bytes; i += 2) {
            const auto v = static_cast<int16_t>(12000 * std::sin(2 * M_PI * 1000 * static_cast<double>(sample_++) / 8000));
            std::memcpy(buffer + i, &v, 2);
        }
        given_->insert(given_->end(), buffer, buffer + bytes);
        return bytes;
    }
    bool IsNull() const override { return false; }

private:
    size_t total_;
    std::vector<uint8_t>* given_;
    std::atomic<bool>* done_;
    uint64_t sample_ = 0;
};

}  // namespace tone_wave_in
