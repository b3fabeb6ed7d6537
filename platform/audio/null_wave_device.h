#pragma once
// The silent devices: they take and give sound at the rate of its format, measured from
// when they were opened, so callers pace exactly as with a card.
#include <chrono>

#include "platform/audio/wave_device.h"

namespace plat {

class NullWaveIn : public WaveIn {
public:
    explicit NullWaveIn(const WaveFormat& format);
    size_t Read(uint8_t* buffer, size_t bytes, Event& stop) override;
    bool IsNull() const override { return true; }

private:
    WaveFormat format_;
    std::chrono::steady_clock::time_point start_;
    uint64_t bytesDone_ = 0;
};

class NullWaveOut : public WaveOut {
public:
    explicit NullWaveOut(const WaveFormat& format);
    bool Write(const uint8_t* data, size_t bytes, Event& stop) override;
    void Drain(Event& stop) override;
    bool IsNull() const override { return true; }

private:
    WaveFormat format_;
    std::chrono::steady_clock::time_point start_;
    uint64_t bytesDone_ = 0;
};

// Waits on `stop` until `bytes` of `format` would have played since `start`; false when
// stopped first.
bool WaitForPace(const WaveFormat& format, std::chrono::steady_clock::time_point start, uint64_t bytes,
                 Event& stop);

}  // namespace plat
