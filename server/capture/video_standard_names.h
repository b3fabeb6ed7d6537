#pragma once
// The names of the analog video standards offered for choice and their standard bits. Header
// only: the camera page shows these names without linking any capture code, so a program
// without capture devices can compile it.
#include <cstring>
#include <string>

struct VideoStandardEntry {
    const char* name;
    long bit;
};

// The standards offered for choice, in this order (PAL_G is deliberately absent).
inline constexpr VideoStandardEntry kVideoStandards[20] = {
    {"None", 0x0},          {"NTSC_M", 0x1},       {"NTSC_M_J", 0x2},    {"NTSC_433", 0x4},
    {"PAL_B", 0x10},        {"PAL_D", 0x20},       {"PAL_H", 0x80},      {"PAL_I", 0x100},
    {"PAL_M", 0x200},       {"PAL_N", 0x400},      {"PAL_60", 0x800},    {"SECAM_B", 0x1000},
    {"SECAM_D", 0x2000},    {"SECAM_G", 0x4000},   {"SECAM_H", 0x8000},  {"SECAM_K", 0x10000},
    {"SECAM_K1", 0x20000},  {"SECAM_L", 0x40000},  {"SECAM_L1", 0x80000}, {"PAL_N_COMBO", 0x100000},
};

// The bit of a standard's name; 0 for an unknown name or null.
inline long VideoStandardFromName(const char* name) {
    if (name == nullptr) return 0;
    for (const VideoStandardEntry& e : kVideoStandards)
        if (std::strcmp(e.name, name) == 0) return e.bit;
    return 0;
}

// The name of a standard's bit; false, leaving `name`, for a bit not in the table.
inline bool VideoStandardName(long bit, std::string& name) {
    for (const VideoStandardEntry& e : kVideoStandards)
        if (e.bit == bit) {
            name = e.name;
            return true;
        }
    return false;
}
