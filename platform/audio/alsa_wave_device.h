#pragma once
// Wave in and out on ALSA, non-blocking, waiting in poll on the device and the caller's
// stop event.
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wave_device.h"

namespace plat {

class AlsaPcm;

// The names of the sound cards that can record, in card order.
std::vector<std::string> ListAlsaCaptureCards();

class AlsaWaveIn : public WaveIn {
public:
    // Null when the device cannot be opened with the format.
    static std::unique_ptr<AlsaWaveIn> Open(const std::string& device, const WaveFormat& format);
    ~AlsaWaveIn() override;
    size_t Read(uint8_t* buffer, size_t bytes, Event& stop) override;
    bool IsNull() const override { return false; }

private:
    explicit AlsaWaveIn(std::unique_ptr<AlsaPcm> pcm);
    std::unique_ptr<AlsaPcm> pcm_;
};

class AlsaWaveOut : public WaveOut {
public:
    static std::unique_ptr<AlsaWaveOut> Open(const std::string& device, const WaveFormat& format);
    ~AlsaWaveOut() override;
    bool Write(const uint8_t* data, size_t bytes, Event& stop) override;
    void Drain(Event& stop) override;
    bool IsNull() const override { return false; }

private:
    explicit AlsaWaveOut(std::unique_ptr<AlsaPcm> pcm);
    std::unique_ptr<AlsaPcm> pcm_;
};

}  // namespace plat
