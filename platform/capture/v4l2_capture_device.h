#pragma once
// A bttv capture card through V4L2: mmap streaming at 320x240 BGR24, waiting in poll on the
// device and the stop event. The device's two camera inputs share one stream: the device
// shows one input for a few frames, then the other; frames captured while the picture
// settles after a switch are dropped. Picture levels are kept per input and applied on
// every switch.
#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/v4l2_io.h"

namespace plat {

class V4l2CaptureDevice : public CaptureDevice {
public:
    static constexpr int kBuffers = 4;
    static constexpr int kSettleFrames = 2;   // dropped after each input switch
    static constexpr int kFramesPerDwell = 3; // delivered before switching to the other input

    V4l2CaptureDevice(std::string name, std::unique_ptr<V4l2Io> io);
    ~V4l2CaptureDevice() override;

    void SetPictureLevel(int input, PictureControl control, int level) override;
    uint32_t GetVideoStandard() override;
    bool SetVideoStandard(uint32_t bit) override;
    uint32_t AvailableVideoStandards() override;
    int SettleMsAfterOpen() const override { return 200; }

protected:
    bool BeginStream() override;
    void Stream(Event& stop) override;
    void EndStream() override;

private:
    void ApplyLevelsLocked(int input);
    void SwitchInputLocked(int input);
    void HandleFrame(const V4l2Buffer& buffer);

    std::mutex ioLock_;  // one device call at a time between the caller's and the stream thread
    std::unique_ptr<V4l2Io> io_;
    V4l2ControlRange ranges_[kPictureControls];
    int levels_[kCaptureInputs][kPictureControls];  // -1: never set, the control is left alone
    std::vector<int> inputs_;  // device input indexes of our inputs 0 and 1
    int current_ = 0;          // our input being shown
    int framesSinceSwitch_ = 0;
    V4l2Format format_;
    std::vector<uint8_t> dib_;
};

}  // namespace plat
