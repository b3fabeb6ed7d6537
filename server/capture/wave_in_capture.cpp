/*
 * Construction starts a capture thread that waits for either Open's request or quit. Open makes
 * the device under m_deviceLock, hands it to the thread, and then waits up to 10 s for the thread
 * to confirm. The thread reads 32,772-byte pieces and copies each into the ring under m_ringLock.
 * After a failed read it waits 1, 2, 4 … up to 30 s and reopens the same device and format each
 * time.
 */
#include "server/capture/wave_in_capture.h"

#include <algorithm>
#include <cstring>

#include "lib/persistence/log_writer.h"

CWaveInCapture::CWaveInCapture() : m_ring(kRingBytes) {
    m_thread = std::thread([this] { Run(); });
}

CWaveInCapture::~CWaveInCapture() {
    m_quit.Set();
    m_thread.join();
}

int CWaveInCapture::Open(int deviceId, const plat::WaveFormat& format) {
    {
        std::lock_guard<std::mutex> l(m_deviceLock);
        if (m_opened) return 0;
        {
            std::lock_guard<std::mutex> r(m_ringLock);
            // The ring starts empty for the new session before any piece can arrive.
            m_writePos = 0;
        }
        m_device = plat::OpenWaveIn(deviceId, format);
        if (!m_device) return 0;
        m_deviceId = deviceId;
        m_format = format;
        m_opened = true;
    }
    m_openRequest.Set();
    return m_openEvent.Wait(10000) ? 1 : 0;
}

void CWaveInCapture::Run() {
    // Index 1 is m_openRequest; a quit, at index 0, ends the thread before any device is taken.
    if (plat::Event::WaitAny({&m_quit, &m_openRequest}, plat::kInfinite) != 1) return;
    std::unique_ptr<plat::WaveIn> device;
    int deviceId = 0;
    plat::WaveFormat format{};
    {
        std::lock_guard<std::mutex> l(m_deviceLock);
        device = std::move(m_device);
        deviceId = m_deviceId;
        format = m_format;
    }
    if (!device) return;
    m_openEvent.Set();
    std::vector<uint8_t> buffer(kCaptureBufferBytes);
    int retryMs = 0;  // 0 while the device delivers
    while (!m_quit.IsSet()) {
        const size_t n = device ? device->Read(buffer.data(), buffer.size(), m_quit) : 0;
        if (n > 0) {
            OnWaveData(buffer.data(), n);
            retryMs = 0;
            continue;
        }
        if (m_quit.IsSet()) break;
        // A device that is gone (a USB microphone pulled out) fails every read at once:
        // retrying without a pause would spin a core for as long as the server runs.
        if (retryMs == 0) {
            AppendLogLine("Control.log", "Sound input failed; trying again every few seconds.");
            retryMs = kFirstRetryMs;
        } else {
            // The waits run 1000, 2000, 4000, 8000, 16000, then 30000 ms for every later failure.
            retryMs = std::min(retryMs * 2, kMostRetryMs);
        }
        if (m_quit.Wait(static_cast<uint32_t>(retryMs))) break;
        device.reset();  // the failed handle goes first, or the device stays busy
        device = plat::OpenWaveIn(deviceId, format);
    }
}

void CWaveInCapture::OnWaveData(const uint8_t* data, size_t bytes) {
    if (bytes == 0 || bytes > kRingBytes) return;
    std::lock_guard<std::mutex> l(m_ringLock);
    // A piece that would pass the end is written at 0 instead; for example, position 1,040,000
    // plus 32,772 exceeds 1,048,580.
    if (m_writePos + bytes > kRingBytes) m_writePos = 0;
    std::memcpy(m_ring.data() + m_writePos, data, bytes);
    m_writePos += bytes;
}

void CWaveInCapture::TakeAndReset(const std::function<void(const uint8_t*, size_t)>& use) {
    std::lock_guard<std::mutex> l(m_ringLock);
    use(m_ring.data(), m_writePos);
    m_writePos = 0;
}

size_t CWaveInCapture::WritePosition() const {
    std::lock_guard<std::mutex> l(m_ringLock);
    return m_writePos;
}
