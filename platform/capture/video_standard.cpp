/*
 * Translates between the programs' standard bits and V4L2 standard sets through one table of
 * twenty pairs. Each lookup scans that table in order, and a bit with no pair maps to 0.
 */
#include "platform/capture/video_standard.h"

#include <linux/videodev2.h>

#include <iterator>

namespace plat {
namespace {

struct StandardPair {
    uint32_t bit;
    uint64_t v4l2;
};

// In bit order, so the first match is the lowest bit.
constexpr StandardPair kPairs[] = {
    {kStdNtscM, V4L2_STD_NTSC_M},       {kStdNtscMJ, V4L2_STD_NTSC_M_JP},
    {kStdNtsc433, V4L2_STD_NTSC_443},   {kStdPalB, V4L2_STD_PAL_B},
    {kStdPalD, V4L2_STD_PAL_D},         {kStdPalG, V4L2_STD_PAL_G},
    {kStdPalH, V4L2_STD_PAL_H},         {kStdPalI, V4L2_STD_PAL_I},
    {kStdPalM, V4L2_STD_PAL_M},         {kStdPalN, V4L2_STD_PAL_N},
    {kStdPal60, V4L2_STD_PAL_60},       {kStdSecamB, V4L2_STD_SECAM_B},
    {kStdSecamD, V4L2_STD_SECAM_D},     {kStdSecamG, V4L2_STD_SECAM_G},
    {kStdSecamH, V4L2_STD_SECAM_H},     {kStdSecamK, V4L2_STD_SECAM_K},
    {kStdSecamK1, V4L2_STD_SECAM_K1},   {kStdSecamL, V4L2_STD_SECAM_L},
    {kStdSecamL1, V4L2_STD_SECAM_LC},   {kStdPalNCombo, V4L2_STD_PAL_Nc},
};

}  // namespace

// Only whole values match, so 0x3 (NTSC M plus NTSC M J) finds no pair and yields 0.
uint64_t V4l2StandardOf(uint32_t bit) {
    for (const StandardPair& p : kPairs)
        if (p.bit == bit) return p.v4l2;
    return 0;
}

// Table order decides the answer: a set holding both PAL B and PAL G gives kStdPalB (0x10), not a
// mask of both.
uint32_t StandardBitOfV4l2(uint64_t v4l2Set) {
    for (const StandardPair& p : kPairs)
        if (p.v4l2 & v4l2Set) return p.bit;
    return 0;
}

// For a set holding PAL B and PAL G this gives 0x50.
uint32_t StandardMaskOfV4l2(uint64_t v4l2Set) {
    uint32_t mask = 0;
    for (const StandardPair& p : kPairs)
        if (p.v4l2 & v4l2Set) mask |= p.bit;
    return mask;
}

// With the table as shown this is 0x1FFFF7, which is bits 0 to 2 and 4 to 20.
uint32_t AllStandardBits() {
    uint32_t mask = 0;
    for (const StandardPair& p : kPairs) mask |= p.bit;
    return mask;
}

}  // namespace plat
