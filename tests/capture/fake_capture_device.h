/*
 * Provides FakeCaptureDevice and the LevelCall record it appends for every picture level request.
 * The vector and mutex are owned by the test, so one list holds all devices' calls in the order
 * they were made.
 */
#pragma once
// A capture device for tests: delivers small numbered frames (byte 0 the device number,
// byte 1 the input) alternately from its two inputs, and records the picture levels it gets.
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "platform/capture/capture_device.h"

namespace capture_test {

struct LevelCall {
    int device;
    int input;
    plat::PictureControl control;
    int level;
};

class FakeCaptureDevice : public plat::CaptureDevice {
public:
    // levels and levelLock are borrowed and must outlive the device. frame_ is full frame size
    // although only its first two bytes change.
    FakeCaptureDevice(int device, std::vector<LevelCall>* levels, std::mutex* levelLock)
        : CaptureDevice(plat::CaptureDeviceName(device)), device_(device), levels_(levels),
          levelLock_(levelLock), frame_(plat::kCaptureFrameBytes) {}
    // Runs while frame_ and device_, which Stream uses, still exist.
    ~FakeCaptureDevice() override { StopBeforeDestruction(); }

    void SetPictureLevel(int input, plat::PictureControl control, int level) override {
        std::lock_guard<std::mutex> l(*levelLock_);
        levels_->push_back({device_, input, control, level});
    }
    uint32_t GetVideoStandard() override { return 1; }
    bool SetVideoStandard(uint32_t) override { return true; }
    uint32_t AvailableVideoStandards() override { return 0; }

protected:
    bool BeginStream() override { return true; }
    void Stream(plat::Event& stop) override {
        int input = 0;
        // Each pass delivers one stamped frame and flips input between 0 and 1, until stop is
        // signalled.
        while (!stop.Wait(1)) {
            frame_[0] = static_cast<uint8_t>(device_);
            frame_[1] = static_cast<uint8_t>(input);
            Deliver(frame_.data(), input);
            input ^= 1;
        }
    }
    void EndStream() override {}

private:
    int device_;
    std::vector<LevelCall>* levels_;
    std::mutex* levelLock_;
    std::vector<uint8_t> frame_;
};

}  // namespace capture_test
