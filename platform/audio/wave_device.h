#pragma once
// Sound devices: recording (wave in) and playback (wave out) of PCM on ALSA. When no sound
// device opens, or KOVA_NULL_AUDIO=1 is set, the null device stands in: it records silence
// and plays nothing, both at the real pace, so the rest of the system runs the same.
// Every blocking call also returns when the caller's stop event is set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/wave_format.h"
#include "platform/base/event.h"

namespace plat {

class WaveIn {
public:
    virtual ~WaveIn() = default;
    // Fills `buffer` with up to `bytes` (whole sample frames) of recorded sound, waiting
    // until it is full; returns the bytes filled, fewer (maybe 0) when `stop` is set.
    virtual size_t Read(uint8_t* buffer, size_t bytes, Event& stop) = 0;
    virtual bool IsNull() const = 0;
};

class WaveOut {
public:
    virtual ~WaveOut() = default;
    // Plays `bytes` of sound, returning once all of it is queued; false when `stop` was set
    // (what was queued is dropped) or the device failed.
    virtual bool Write(const uint8_t* data, size_t bytes, Event& stop) = 0;
    // Waits until the queued sound has played; stops at once when `stop` is set.
    virtual void Drain(Event& stop) = 0;
    virtual bool IsNull() const = 0;
};

// Device `deviceId` (0 = the system's default input). Null when the format is not
// playable PCM; the null device when no sound device opens.
std::unique_ptr<WaveIn> OpenWaveIn(int deviceId, const WaveFormat& format);
// The default output; null when the format is not playable PCM; the null device when no
// sound device opens.
std::unique_ptr<WaveOut> OpenWaveOut(const WaveFormat& format);

// The names of the sound inputs, in the order of their device numbers; empty when there is
// none or the null devices are in use.
std::vector<std::string> ListWaveInDevices();

// Test seams: every device opened from now on is the null device (true), or as usual.
void ForceNullAudioDevices(bool force);
// The names ListWaveInDevices gives from now on, whatever the machine has (nothing: as usual).
void SetWaveInDeviceNamesForTest(std::optional<std::vector<std::string>> names);
// Replaces how wave-in devices are opened (an empty function restores ALSA / null).
void SetWaveInFactoryForTest(std::function<std::unique_ptr<WaveIn>(int, const WaveFormat&)> factory);

}  // namespace plat
