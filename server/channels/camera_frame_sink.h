#pragma once
// Where captured frames go: the channel set takes every frame of a capture channel. The
// capture card set calls it on the devices' streaming threads, up to one call per device
// at a time.
#include <cstdint>

class ICameraFrameSink {
public:
    virtual ~ICameraFrameSink() = default;
    // `channel` lies in 0 .. g_nChannels - 1; `data` is one 320x240 bottom-up BGR frame,
    // valid during the call only.
    virtual void DeliverCameraFrame(int channel, const uint8_t* data) = 0;
};
