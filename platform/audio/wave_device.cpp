/*
 * Decides what OpenWaveIn and OpenWaveOut return. For input, a test factory comes first; otherwise
 * ALSA is tried unless null devices are forced by ForceNullAudioDevices or KOVA_NULL_AUDIO=1, and
 * the null device is used when ALSA does not open. The test seams are globals guarded by one
 * mutex, while the force flag is atomic and read on every open.
 */
#include "platform/audio/wave_device.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "platform/audio/alsa_wave_device.h"
#include "platform/audio/null_wave_device.h"

namespace plat {
namespace {

std::atomic<bool> g_forceNull{false};
std::mutex g_factoryLock;
// The factory is called with g_factoryLock held, so it must not call the Set...ForTest functions.
std::function<std::unique_ptr<WaveIn>(int, const WaveFormat&)> g_waveInFactory;
std::optional<std::vector<std::string>> g_waveInNames;

bool UseNullDevices() {
    if (g_forceNull.load()) return true;
    // The environment is read on each open, and only the exact value "1" counts.
    const char* env = std::getenv("KOVA_NULL_AUDIO");
    return env != nullptr && std::strcmp(env, "1") == 0;
}

std::string AlsaName(int deviceId) {
    // 0 and negative ids give "default"; id 2 gives "plughw:2".
    return deviceId <= 0 ? std::string("default") : "plughw:" + std::to_string(deviceId);
}

}  // namespace

void ForceNullAudioDevices(bool force) { g_forceNull.store(force); }

void SetWaveInFactoryForTest(std::function<std::unique_ptr<WaveIn>(int, const WaveFormat&)> factory) {
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_waveInFactory = std::move(factory);
}

std::unique_ptr<WaveIn> OpenWaveIn(int deviceId, const WaveFormat& format) {
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        // The factory's result is returned unchecked, even for a format that is not playable or a
        // null device.
        if (g_waveInFactory) return g_waveInFactory(deviceId, format);
    }
    if (!IsPlayablePcm(format)) return nullptr;
    if (!UseNullDevices())
        if (auto alsa = AlsaWaveIn::Open(AlsaName(deviceId), format)) return alsa;
    return std::make_unique<NullWaveIn>(format);
}

void SetWaveInDeviceNamesForTest(std::optional<std::vector<std::string>> names) {
    std::lock_guard<std::mutex> l(g_factoryLock);
    g_waveInNames = std::move(names);
}

std::vector<std::string> ListWaveInDevices() {
    {
        std::lock_guard<std::mutex> l(g_factoryLock);
        // Names set for tests are returned even while the null devices are in use.
        if (g_waveInNames) return *g_waveInNames;
    }
    if (UseNullDevices()) return {};
    return ListAlsaCaptureCards();
}

std::unique_ptr<WaveOut> OpenWaveOut(const WaveFormat& format) {
    if (!IsPlayablePcm(format)) return nullptr;
    if (!UseNullDevices())
        if (auto alsa = AlsaWaveOut::Open("default", format)) return alsa;
    return std::make_unique<NullWaveOut>(format);
}

}  // namespace plat
