#pragma once
// One capture device and its frame callback: started by device name and number, it hands
// every frame of its two inputs to the frame sink as the channels the card set gave it.
// Also the table of video standards (names and analog standard bits).
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/capture_device.h"

class ICameraFrameSink;

class CCaptureGraph {
public:
    CCaptureGraph(int width, int height);
    ~CCaptureGraph();
    CCaptureGraph(const CCaptureGraph&) = delete;
    CCaptureGraph& operator=(const CCaptureGraph&) = delete;

    // 1 when the device is running, 0 on failure (nothing kept).
    int Start(const char* deviceName, int deviceNumber);
    // Stops streaming (no frame is delivered once it returns) and releases the device; 1.
    int Stop();

    // The device's current standard bit, 0 without a device or on failure.
    long GetVideoStandard();
    // The previous bit when reading it and setting the new one both succeed, else 0.
    long SetVideoStandard(long bit);
    // Empties `names`, adds "None" and the name of every table entry the device offers,
    // in table order; returns the count, 0 without a device.
    int ListVideoStandards(std::vector<std::string>& names);
    static long VideoStandardFromName(const char* name);
    static bool VideoStandardName(long bit, std::string& name);

    // The device with that friendly name, or null.
    std::unique_ptr<plat::CaptureDevice> FindCaptureDevice(const char* name);

    // Level 0..10000 for one input; ignored without a device.
    void SetPictureLevel(int input, plat::PictureControl control, int level);

    // The channels of inputs 0 and 1 and the sink; frames of an input whose channel is not
    // in [0, channelLimit) are dropped. Set by the card set once every device is open.
    void SetDelivery(ICameraFrameSink* sink, int channel0, int channel1, int channelLimit);
    void ClearDelivery();

    // Pause a real card wants after opening before the next device is opened.
    int SettleMsAfterOpen() const { return m_device ? m_device->SettleMsAfterOpen() : 0; }
    int DeviceNumber() const { return m_nDevice; }
    bool IsRunning() const { return m_bRunning; }

private:
    friend int OnCaptureFrame(const uint8_t* frame, const uint8_t* input, void* user);

    int m_nDevice = 0;
    int m_nWidth, m_nHeight;
    bool m_bRunning = false;
    std::unique_ptr<plat::CaptureDevice> m_device;
    std::atomic<ICameraFrameSink*> m_sink{nullptr};
    std::atomic<int> m_channel[2] = {-1, -1};
    std::atomic<int> m_channelLimit{0};
};

// The frame callback registered with the device; `user` is the CCaptureGraph. Returns 0.
int OnCaptureFrame(const uint8_t* frame, const uint8_t* input, void* user);
