#pragma once
// Records a message of any length from a sound input into one growing block, for the voice
// clip dialog. A recording thread reads the device in 32,772-byte pieces and alone appends to
// the block; Start, Stop and GetData belong to the owner, and GetData is for after Stop.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/wave_device.h"
#include "platform/base/event.h"

class CWaveRecorder {
public:
    static constexpr uint32_t kGrowBytes = 1048580;  // first size of the block and each step
    static constexpr uint32_t kPieceBytes = 32772;   // one read from the device

    CWaveRecorder();
    ~CWaveRecorder();
    CWaveRecorder(const CWaveRecorder&) = delete;
    CWaveRecorder& operator=(const CWaveRecorder&) = delete;

    // The names of the sound inputs in device order; 0 (and none) when there is no input.
    static int EnumDevices(std::vector<std::string>& names);
    // Starts a new recording at offset 0; 1 when it runs, 0 when the device does not open.
    int Start(int device, const plat::WaveFormat& format);
    // 0 when nothing was recording; else stops and closes the device, 1.
    int Stop();
    // The bytes recorded and, when asked, the block that holds them.
    uint32_t GetData(const uint8_t** data = nullptr) const;
    uint32_t Capacity() const { return static_cast<uint32_t>(data_.size()); }

    // A test seam: how much the block may grow to (growing past it fails as if memory ran out).
    void SetCapacityLimitForTest(uint32_t bytes) { capacityLimit_ = bytes; }

private:
    void Record();
    void Append(const uint8_t* bytes, size_t size);

    std::vector<uint8_t> data_;
    uint32_t recorded_ = 0;
    uint32_t capacityLimit_ = UINT32_MAX;
    std::unique_ptr<plat::WaveIn> device_;
    std::thread thread_;
    plat::Event stopping_{true, false};
};
