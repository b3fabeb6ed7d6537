#pragma once
// Records PCM from a sound input into a ring of 1,048,580 bytes through a thread of its
// own. The owner takes everything gathered since its last take and empties the ring in one
// step (TakeAndReset), under the same lock the capture thread writes with. When more than
// the ring holds arrives between two takes, the ring restarts at its beginning and the
// older sound is lost.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/audio/wave_device.h"
#include "platform/base/event.h"

class CWaveInCapture {
public:
    static constexpr size_t kRingBytes = 1048580;
    static constexpr size_t kCaptureBufferBytes = 32772;  // one piece of recorded sound
    // After the device fails, the next attempt waits this long, doubling up to the most.
    static constexpr int kFirstRetryMs = 1000;
    static constexpr int kMostRetryMs = 30000;

    CWaveInCapture();
    // Stops recording and joins the thread before the ring is freed.
    ~CWaveInCapture();
    CWaveInCapture(const CWaveInCapture&) = delete;
    CWaveInCapture& operator=(const CWaveInCapture&) = delete;

    // Starts recording from `deviceId` in `format`: 1 when recording has started, else 0.
    // A capture object records one session: a second Open returns 0.
    int Open(int deviceId, const plat::WaveFormat& format);

    // Calls `use` with the bytes gathered since the last take (possibly none), then sets
    // the write position back to 0. The capture thread waits meanwhile.
    void TakeAndReset(const std::function<void(const uint8_t* data, size_t bytes)>& use);
    size_t WritePosition() const;
    size_t Capacity() const { return kRingBytes; }

    // The capture thread's handling of `bytes` recorded bytes (at most the ring's size).
    void OnWaveData(const uint8_t* data, size_t bytes);

private:
    void Run();

    mutable std::mutex m_ringLock;
    std::vector<uint8_t> m_ring;
    size_t m_writePos = 0;

    std::mutex m_deviceLock;
    std::unique_ptr<plat::WaveIn> m_device;  // handed to the thread by Open
    int m_deviceId = 0;                      // kept to open the device again after a failure
    plat::WaveFormat m_format{};
    bool m_opened = false;
    plat::Event m_openRequest{true, false};
    plat::Event m_openEvent{true, false};
    plat::Event m_quit{true, false};
    std::thread m_thread;
};
