#pragma once
// A capture device that needs no card: each of its two inputs shows its own scene (see
// SyntheticCamera). It produces KOVA_SYNTHETIC_FPS frames a second (30 by default, 1..1000),
// shared by its two inputs in turn, as a card alternating its inputs would (one frame of
// each per call). The frames come on the thread of the SyntheticClock, which paces every
// synthetic device; the device's own streaming thread only joins the clock and leaves it.
#include <memory>
#include <mutex>
#include <string>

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
    // One frame of each input (the clock's thread).
    void ProduceFrames(Event& stop);

    const int index_;
    std::unique_ptr<SyntheticCamera> cameras_[kCaptureInputs];
    std::mutex levelLock_;
    int levels_[kCaptureInputs][kPictureControls];
    // Of the running stream, touched by ProduceFrames only.
    uint32_t noise_ = 0;
    int64_t captionSecond_ = -1;
    std::string caption_;
};

}  // namespace plat
