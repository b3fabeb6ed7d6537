#pragma once
// Where the viewer's main window puts its skin buttons and sliders, with each picture's id,
// size and key colour; the skin generator draws the pictures from the same tables. Header
// only and Qt-free. Colours are 0x00BBGGRR; a tolerance holds one byte per colour byte.
#include <array>
#include <cstdint>

namespace viewer_skin {

inline constexpr int kBackgroundId = 134;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
inline constexpr uint32_t kBackgroundKey = 0x00FF00;
inline constexpr uint32_t kButtonKey = 0x3481EF;
inline constexpr uint32_t kRedKey = 0x0000FF;
inline constexpr uint32_t kPositionKey = 0xB0B5BB;

struct ButtonSpec {
    int id;  // control, command and tooltip string id
    int x, y, width, height;
    int image;  // picture id: normal, pressed and hover pictures one after another
    uint32_t key;
    uint32_t tolerance;
};

inline constexpr std::array<ButtonSpec, 48> kButtons = {{
    {111, 714, 437, 72, 29, 111, kButtonKey, 0},  // go to a time
    {118, 695, 274, 68, 29, 118, kButtonKey, 0},  // pause
    {119, 694, 200, 72, 30, 119, kButtonKey, 0},  // back to the start
    {115, 705, 228, 48, 48, 115, kButtonKey, 0},  // play forward
    {191, 692, 121, 76, 60, 191, kButtonKey, 0},  // open recordings
    {128, 750, 402, 36, 31, 128, kButtonKey, 0},  // zoom off
    {120, 693, 18, 28, 27, 120, kButtonKey, 0},   // minimise
    {122, 677, 436, 36, 31, 122, kButtonKey, 0},  // print
    {124, 678, 402, 36, 31, 124, kButtonKey, 0},  // zoom in
    {123, 714, 402, 36, 31, 123, kButtonKey, 0},  // zoom out
    {110, 742, 18, 28, 27, 110, kButtonKey, 0},   // exit
    {32773, 680, 473, 32, 13, 400, kRedKey, 0x3481EF},  // AVI export
    {32772, 714, 473, 32, 13, 185, kRedKey, 0x3481EF},  // JPEG snapshot
    {193, 678, 354, 20, 17, 193, kButtonKey, 0},  // speeds
    {194, 699, 354, 20, 17, 194, kButtonKey, 0},
    {195, 721, 354, 20, 17, 195, kButtonKey, 0},
    {196, 743, 354, 20, 17, 196, kButtonKey, 0},
    {197, 764, 354, 20, 17, 197, kButtonKey, 0},
    {198, 688, 379, 20, 17, 198, kButtonKey, 0},
    {199, 708, 379, 20, 17, 199, kButtonKey, 0},
    {200, 730, 379, 20, 17, 200, kButtonKey, 0},
    {201, 752, 379, 20, 17, 201, kButtonKey, 0},
    {32771, 747, 473, 32, 13, 202, kRedKey, 0x3481EF},  // BMP snapshot
    // Camera buttons: the k-th at x 26 + 32 k.
    {213, 26, 511, 28, 20, 213, kButtonKey, 0},
    {214, 58, 511, 28, 20, 214, kButtonKey, 0},
    {215, 90, 511, 28, 20, 215, kButtonKey, 0},
    {216, 122, 511, 28, 20, 216, kButtonKey, 0},
    {217, 154, 511, 28, 20, 217, kButtonKey, 0},
    {218, 186, 511, 28, 20, 218, kButtonKey, 0},
    {219, 218, 511, 28, 20, 219, kButtonKey, 0},
    {220, 250, 511, 28, 20, 220, kButtonKey, 0},
    {221, 282, 511, 28, 20, 221, kButtonKey, 0},
    {222, 314, 511, 28, 20, 222, kButtonKey, 0},
    {224, 346, 511, 28, 20, 224, kButtonKey, 0},
    {225, 378, 511, 28, 20, 225, kButtonKey, 0},
    {226, 410, 511, 28, 20, 226, kButtonKey, 0},
    {227, 442, 511, 28, 20, 227, kButtonKey, 0},
    {228, 474, 511, 28, 20, 228, kButtonKey, 0},
    {229, 506, 511, 28, 20, 229, kButtonKey, 0},
    // Layouts: 1, 4, 6, 8, 9, 10, 13 and 16 panes.
    {234, 30, 539, 56, 47, 234, kButtonKey, 0},
    {235, 93, 539, 56, 47, 235, kButtonKey, 0},
    {236, 156, 539, 56, 47, 236, kButtonKey, 0},
    {237, 219, 539, 56, 47, 237, kButtonKey, 0},
    {238, 282, 539, 56, 47, 238, kButtonKey, 0},
    {239, 345, 539, 56, 47, 239, kButtonKey, 0},
    {240, 408, 539, 56, 47, 240, kButtonKey, 0},
    {241, 471, 539, 56, 47, 241, kButtonKey, 0},
    {203, 563, 519, 24, 23, 203, kRedKey, 0},  // no action
}};

// The camera button ids in pane order (223 is not one of them).
inline constexpr std::array<int, 16> kCameraButtons = {213, 214, 215, 216, 217, 218, 219, 220,
                                                       221, 222, 224, 225, 226, 227, 228, 229};

struct SliderSpec {
    int id;  // command id, also the track picture (normal and hot pictures)
    int x, y, width, height;
    int thumbWidth, thumbHeight;
    int thumbImage;  // thumb picture, then its mask
    int travelLeft, travelTop, travelRight, travelBottom;
    uint32_t key;
};

inline constexpr SliderSpec kBrightnessSlider = {125, 591, 559, 140, 16, 12, 16, 164, 3, 0, 121, 16, kButtonKey};
inline constexpr SliderSpec kContrastSlider = {204, 591, 522, 140, 16, 12, 16, 205, 3, 0, 121, 16, kButtonKey};
inline constexpr SliderSpec kPositionSlider = {126, 28, 498, 504, 10, 12, 10, 127, -1, 0, 492, 10, kPositionKey};

struct Area {
    int left, top, right, bottom;
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

inline constexpr Area kVideoArea = {14, 12, 654, 492};
inline constexpr Area kForwardJog = {751, 218, 783, 286};
inline constexpr Area kBackwardJog = {677, 217, 709, 286};
inline constexpr Area kLogoArea = {681, 56, 776, 109};
inline constexpr int kLogoX = 681, kLogoY = 56, kLogoWidth = 96, kLogoHeight = 54;
inline constexpr Area kDateText = {678, 312, 743, 343};
inline constexpr Area kTimeText = {708, 312, 799, 343};
inline constexpr Area kSpeedText = {757, 312, 797, 337};

}  // namespace viewer_skin
