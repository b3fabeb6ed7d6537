#pragma once
// The few device operations the V4L2 capture logic needs, behind an interface so the logic
// (input alternation, control scaling, frame conversion) runs against a fake in tests.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat {

struct V4l2ControlRange {
    bool present = false;
    int32_t minimum = 0;
    int32_t maximum = 0;
    int32_t step = 1;
};

struct V4l2Format {
    uint32_t pixelFormat = 0;  // V4L2_PIX_FMT_BGR24 or V4L2_PIX_FMT_RGB24 are used
    int width = 0;
    int height = 0;
    int bytesPerLine = 0;
};

struct V4l2Buffer {
    int index = -1;
    const uint8_t* data = nullptr;
    size_t bytesUsed = 0;
};

class V4l2Io {
public:
    virtual ~V4l2Io() = default;

    // Readable when a filled buffer can be dequeued.
    virtual int PollFd() const = 0;
    // Indexes of the device's camera inputs (tuners left out), in device order.
    virtual std::vector<int> CameraInputs() = 0;
    virtual bool SelectInput(int index) = 0;
    virtual V4l2ControlRange QueryControl(uint32_t id) = 0;
    virtual bool SetControl(uint32_t id, int32_t value) = 0;
    virtual bool GetStandard(uint64_t* id) = 0;
    virtual bool SetStandard(uint64_t id) = 0;
    // Union of the standards the device can enumerate.
    virtual uint64_t SupportedStandards() = 0;
    // Asks for width x height in `wanted.pixelFormat`; `*got` is what the driver settled on.
    virtual bool SetFormat(const V4l2Format& wanted, V4l2Format* got) = 0;
    // Allocates and maps `count` buffers, queues them all and turns streaming on.
    virtual bool StartStreaming(int count) = 0;
    virtual void StopStreaming() = 0;
    // A filled buffer, or false when none is ready (or on error: `*failed` set).
    virtual bool Dequeue(V4l2Buffer* buffer, bool* failed) = 0;
    virtual bool Requeue(int index) = 0;
};

}  // namespace plat
