#pragma once
// Where the viewer dialog puts its skin buttons and speed slider, with each picture's size
// and key colour (picture id = control id = command id). The skin generator draws the
// pictures from the same table. Header only and Qt-free.
#include <array>
#include <cstdint>

namespace okarin_skin {

struct ButtonSpec {
    int id;
    int x, y, width, height;
    uint32_t key;  // 0xRRGGBB
};

inline constexpr int kBackgroundId = 202;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
inline constexpr int kVideoX = 12;
inline constexpr int kVideoY = 11;

inline constexpr uint32_t kOrange = 0x3481EF;
inline constexpr uint32_t kGrey = 0xAFB4BA;
inline constexpr uint32_t kPad = 0x8B9198;
inline constexpr uint32_t kLight = 0xB0B5BB;

inline constexpr std::array<ButtonSpec, 30> kFixedButtons = {{
    {227, 487, 537, 28, 28, kOrange}, {228, 513, 559, 28, 26, kOrange}, {245, 740, 17, 28, 27, kOrange},
    {246, 691, 17, 28, 27, kOrange},  {247, 682, 163, 32, 25, kGrey},   {248, 713, 162, 32, 25, kGrey},
    {249, 748, 161, 32, 29, kGrey},   {250, 682, 190, 32, 28, kGrey},   {251, 715, 191, 32, 27, kGrey},
    {252, 747, 190, 32, 27, kGrey},   {255, 681, 278, 36, 28, kGrey},   {256, 716, 280, 32, 25, kGrey},
    {257, 747, 278, 32, 25, kGrey},   {258, 683, 306, 32, 28, kGrey},   {259, 715, 307, 32, 26, kGrey},
    {260, 748, 307, 32, 27, kGrey},   {261, 716, 335, 32, 26, kGrey},   {237, 561, 504, 36, 35, kPad},
    {241, 587, 500, 36, 26, kPad},    {242, 613, 504, 36, 33, kPad},    {235, 558, 529, 28, 35, kPad},
    {238, 583, 522, 44, 42, kLight},  {239, 624, 530, 28, 35, kPad},    {236, 563, 554, 36, 35, kPad},
    {234, 587, 565, 36, 27, kPad},    {240, 612, 555, 36, 35, kPad},    {243, 655, 506, 80, 21, 0x919BA4},
    {244, 656, 527, 80, 22, kLight},  {233, 735, 506, 40, 52, kLight},  {290, 690, 470, 80, 22, kLight},
}};

inline constexpr ButtonSpec CameraButton(int n) { return {203 + n, 26 + 32 * n, 511, 28, 20, kOrange}; }
inline constexpr ButtonSpec LayoutButton(int n) { return {219 + n, 23 + 58 * n, 539, 56, 47, kOrange}; }

// The speed slider: thumb 231 and track 232 at (657, 552), travel (3, 0)-(62, 16).
inline constexpr int kThumbId = 231;
inline constexpr int kTrackId = 232;
inline constexpr int kSliderX = 657, kSliderY = 552;
inline constexpr int kTrackWidth = 76, kTrackHeight = 11;
inline constexpr int kThumbWidth = 12, kThumbHeight = 11;
inline constexpr uint32_t kSliderKey = kPad;

// Every button picture id, for the resource script's check.
inline constexpr int kButtonCount = 30 + 16 + 8;

}  // namespace okarin_skin
