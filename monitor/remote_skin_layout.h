#pragma once
// Where the monitoring client's main window puts its skin buttons, with each picture's size
// and key colour. The skin generator draws the pictures from the same table. Header only and
// Qt-free.
#include <array>

namespace remote_skin {

struct ButtonSpec {
    int id;  // control, command and picture id
    int x, y, width, height;
};

inline constexpr int kBackgroundId = 129;
inline constexpr int kBannerId = 146;  // 168 x 20
inline constexpr int kBannerWidth = 168;
inline constexpr int kBannerHeight = 20;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;
inline constexpr int kKeyR = 239, kKeyG = 129, kKeyB = 52;

inline constexpr std::array<ButtonSpec, 9> kFixedButtons = {{
    {130, 742, 30, 28, 27},  // exit
    {141, 693, 30, 28, 27},  // minimise
    {135, 691, 180, 80, 60}, // connect
    {133, 691, 253, 80, 60}, // disconnect
    {132, 691, 329, 80, 60}, // site settings
    {240, 24, 538, 56, 47},  // four cells
    {241, 87, 538, 56, 47},  // eight cells
    {242, 150, 539, 56, 47}, // thirteen cells
    {243, 213, 539, 56, 47}, // sixteen cells
}};

// Channel buttons 175..190 (i = 0..15): channel i alone, or back to sixteen cells.
constexpr ButtonSpec ChannelButton(int i) { return {175 + i, 26 + 32 * i, 512, 28, 20}; }

}  // namespace remote_skin
