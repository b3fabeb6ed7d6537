#pragma once
// Analog video standards as bits (the values the programs store in their settings, e.g.
// "Signal" = 1 for NTSC M) and their V4L2 equivalents.
#include <cstdint>

namespace plat {

enum VideoStandardBit : uint32_t {
    kStdNone = 0x0,
    kStdNtscM = 0x1,
    kStdNtscMJ = 0x2,
    kStdNtsc433 = 0x4,
    kStdPalB = 0x10,
    kStdPalD = 0x20,
    kStdPalG = 0x40,
    kStdPalH = 0x80,
    kStdPalI = 0x100,
    kStdPalM = 0x200,
    kStdPalN = 0x400,
    kStdPal60 = 0x800,
    kStdSecamB = 0x1000,
    kStdSecamD = 0x2000,
    kStdSecamG = 0x4000,
    kStdSecamH = 0x8000,
    kStdSecamK = 0x10000,
    kStdSecamK1 = 0x20000,
    kStdSecamL = 0x40000,
    kStdSecamL1 = 0x80000,
    kStdPalNCombo = 0x100000,
};

// V4L2 standard set for one bit; 0 for kStdNone, several bits or an unknown bit.
uint64_t V4l2StandardOf(uint32_t bit);
// The first bit (lowest value) whose V4L2 standard lies in `v4l2Set`; 0 when none.
uint32_t StandardBitOfV4l2(uint64_t v4l2Set);
// Every bit whose V4L2 standard lies in `v4l2Set`.
uint32_t StandardMaskOfV4l2(uint64_t v4l2Set);
// Every bit that has a V4L2 standard.
uint32_t AllStandardBits();

}  // namespace plat
