#pragma once
// A capture device that needs no card: each of its two inputs shows its own scene (see
// SyntheticCamera). It produces KOVA_SYNTHETIC_FPS frames a second (30 by default, 1..1000),
// shared by its two inputs in turn, as a card alternating its inputs would (one frame of
// each per wake-up of its thread).
#include <memory>
#include <mutex>

#include "platform/capture/capture_device.h"
#include "platform/capture/synthetic_camera.h"

namespace plat {

class SyntheticCaptureDevice : public CaptureDevice {
public:
    // Device `index` of a set of `count` synthetic devices.
    SyntheticCaptureDevice(int index, int count);
    ~SyntheticCaptureDevice() override;

    void SetPictureLevel(int input, PictureControl control, int level) override;
    uint32_t GetVideoStandard() override;
    bool SetVideoStandard(uint32_t bit) override;
    uint32_t AvailableVideoStandards() override;

    // Frames per second from KOVA_SYNTHETIC_FPS.
    static int FramesPerSecond();

protected:
    bool BeginStream() override { return true; }
    void Stream(Event& stop) override;
    void EndStream() override {}

private:
    const int index_;
    std::unique_ptr<SyntheticCamera> cameras_[kCaptureInputs];
    std::mutex levelLock_;
    int levels_[kCaptureInputs][kPictureControls];
};

}  // namespace plat
