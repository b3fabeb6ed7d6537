#pragma once
// What one pan/tilt/zoom command puts on the serial line: frames and the pauses between
// them, for both protocols of the camera heads. Pure: no port, no clock.
//
// Protocol 0, six-byte frames: 0x06, 0xF1, three command bytes, and a check byte (the three
// XORed with 0xF7); every movement is a start frame, a pause that grows with the speed and a
// stop frame. Protocol 1, three-byte frames: 0x01, a direction byte and a speed byte; the
// head keeps moving until the next frame.
#include <array>
#include <cstdint>
#include <vector>

enum PtzCommand : int {
    kPtzLeft = 600,
    kPtzRight = 601,
    kPtzUp = 603,
    kPtzDown = 604,
    kPtzUpLeft = 605,
    kPtzDownLeft = 606,
    kPtzUpRight = 607,
    kPtzDownRight = 608,
    kPtzLensFirst = 609,
    kPtzLensSecond = 610,
    kPtzCentre = 611,
};

constexpr int kPtzMaxSpeed = 8;

// One step: a pause of `waitMs`, or (size > 0) one frame written with the port opened for it
// and closed after it.
struct PtzStep {
    int waitMs = 0;
    std::array<uint8_t, 6> bytes{};
    uint8_t size = 0;

    bool IsFrame() const { return size > 0; }
};

// The steps of `code` at speed index `speed` (held to 0-8) in `protocol` (0 or 1); empty for
// another protocol or a code outside the table.
std::vector<PtzStep> PtzSequence(int protocol, int code, int speed);
