#pragma once
// A capture device as the server sees it: found by its friendly name ("BT878 Capture %d"),
// started with a frame callback that runs on the device's streaming thread or on a thread
// that paces it (one call at a time), and stopped. Frames are 320x240, 24-bit, bottom-up
// rows of blue, green, red. Each device has two camera inputs; bit 0 of the input byte
// passed with a frame names it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/event.h"

namespace plat {

constexpr int kCaptureWidth = 320;
constexpr int kCaptureHeight = 240;
constexpr size_t kCaptureFrameBytes = kCaptureWidth * kCaptureHeight * 3;  // 230,400
constexpr int kCaptureInputs = 2;
constexpr int kMaxCaptureDevices = 8;

// Picture controls; levels run from 0 to kPictureLevelMax and are kept per input.
enum class PictureControl { kBrightness = 0, kContrast, kHue, kSaturation };
constexpr int kPictureControls = 4;
constexpr int kPictureLevelMax = 10000;

// Returns 0; `input` points at a byte whose bit 0 is the input number.
using CaptureFrameCallback = int (*)(const uint8_t* frame, const uint8_t* input, void* user);

class CaptureDevice {
public:
    virtual ~CaptureDevice();
    CaptureDevice(const CaptureDevice&) = delete;
    CaptureDevice& operator=(const CaptureDevice&) = delete;

    const std::string& name() const { return name_; }

    // Starts the streaming thread; false when already running or the device cannot stream.
    bool Start(CaptureFrameCallback callback, void* user);
    // Ends streaming and joins the thread: no callback runs once Stop has returned (when
    // called from the callback itself it only asks the thread to end).
    void Stop();
    bool IsRunning() const;

    // Level 0..kPictureLevelMax for one input (0 or 1); kept and applied whenever that input
    // is shown. Out-of-range values are clamped; a bad input is ignored.
    virtual void SetPictureLevel(int input, PictureControl control, int level) = 0;
    // Video standards as analog standard bits (see video_standard.h). The current one, 0 when
    // unknown; setting returns false when the device refuses or the bit has no meaning.
    virtual uint32_t GetVideoStandard() = 0;
    virtual bool SetVideoStandard(uint32_t bit) = 0;
    // Mask of the standard bits the device offers; 0 when it cannot tell.
    virtual uint32_t AvailableVideoStandards() = 0;
    // Time a real card wants after opening before the next one is opened.
    virtual int SettleMsAfterOpen() const { return 0; }

protected:
    explicit CaptureDevice(std::string name);

    // Called on Start's thread before the streaming thread exists; false fails Start.
    virtual bool BeginStream() = 0;
    // The streaming thread: runs until `stop` is set, calling Deliver for each frame (or
    // having it called, see Deliver) and returning only once no Deliver runs any more.
    virtual void Stream(Event& stop) = 0;
    // Called after the streaming thread has been joined.
    virtual void EndStream() = 0;

    // Hands one frame to the callback: from the streaming thread, or from a thread that
    // paces the stream for it while the streaming thread runs (one call at a time).
    void Deliver(const uint8_t* frame, int input);
    // Derived destructors call this first so that Stream never runs on a half-destroyed object.
    void StopBeforeDestruction() { Stop(); }

private:
    const std::string name_;
    mutable std::mutex lock_;  // guards the thread object against Start/Stop from two threads
    std::thread thread_;
    std::atomic<std::thread::id> streamThread_{};
    std::atomic<std::thread::id> deliverThread_{};  // the thread in the callback, if any
    Event stop_{true, false};
    CaptureFrameCallback callback_ = nullptr;
    void* user_ = nullptr;
};

// Friendly names of the devices present, "BT878 Capture 0" upwards. bttv cards when any
// is present (ordered by bus position); otherwise, or when KOVA_SYNTHETIC_DEVICES=N
// (0..8) says so, N synthetic devices (8 by default).
std::vector<std::string> ListCaptureDevices();
// Opens the device with that friendly name (exact, case-sensitive); null when none.
std::unique_ptr<CaptureDevice> OpenCaptureDevice(const std::string& friendlyName);
// "BT878 Capture <index>"
std::string CaptureDeviceName(int index);

// Test seam: OpenCaptureDevice asks `open` instead (an empty function restores the real
// devices). Tests use it to stand in devices with gaps, such as devices 4 to 7 only.
void SetCaptureDeviceFactoryForTest(std::function<std::unique_ptr<CaptureDevice>(const std::string&)> open);

}  // namespace plat
