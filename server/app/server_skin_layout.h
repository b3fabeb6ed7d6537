#pragma once
// Where the server's main window puts its skin buttons and slider, with each picture's size
// and key colour. The skin generator draws the pictures from the same table. Header only and
// Qt-free.
#include <array>
#include <cstdint>

namespace server_skin {

struct ButtonSpec {
    int id;  // control, command and picture id
    int x, y, width, height;
    uint8_t keyR, keyG, keyB;
};

inline constexpr int kBackgroundId = 512;
inline constexpr int kWidth = 800;
inline constexpr int kHeight = 600;

inline constexpr std::array<ButtonSpec, 20> kFixedButtons = {{
    {198, 740, 17, 28, 27, 239, 129, 52},   // exit
    {204, 691, 17, 28, 27, 239, 129, 52},   // minimise
    {206, 690, 470, 80, 22, 239, 129, 52},  // recorded-file viewer
    {201, 687, 144, 88, 64, 187, 181, 176}, // program setup
    {203, 688, 218, 88, 64, 187, 181, 176}, // recording and alarm setup
    {200, 687, 295, 88, 64, 187, 181, 176}, // display setup
    {202, 513, 559, 28, 26, 239, 129, 52},  // full-screen tour
    {238, 487, 537, 28, 28, 239, 129, 52},  // full screen in the current layout
    {490, 655, 506, 80, 21, 164, 155, 145}, // lens command 609
    {491, 656, 527, 80, 22, 187, 181, 176}, // lens command 610
    {501, 587, 500, 36, 26, 152, 145, 139}, // up
    {502, 613, 504, 36, 33, 152, 145, 139}, // up and right
    {503, 624, 530, 28, 35, 152, 145, 139}, // right
    {504, 612, 555, 36, 35, 152, 145, 139}, // down and right
    {505, 587, 565, 36, 27, 152, 145, 139}, // down
    {506, 563, 554, 36, 35, 152, 145, 139}, // down and left
    {507, 558, 529, 28, 35, 152, 145, 139}, // left
    {508, 561, 504, 36, 35, 152, 145, 139}, // up and left
    {509, 583, 522, 44, 42, 187, 181, 176}, // centre
    {492, 735, 506, 40, 52, 187, 181, 176}, // pan/tilt/zoom port
}};

// The black panel that holds the clock's date and time boxes, (676, 400)-(767, 447), and the
// free-space box, (680, 447)-(771, 472), drawn in the background picture.
struct PanelSpec {
    int left, top, right, bottom;
};
inline constexpr PanelSpec kClockPanel = {676, 400, 771, 472};
// The viewer button (206) begins at y 470: the top rows of its picture are left transparent,
// so its face starts below the panel's recess.
inline constexpr int kPlaybackTopInset = 4;

// Layout buttons 230..237 (k = 0..7): one cell .. sixteen cells.
constexpr ButtonSpec LayoutButton(int k) { return {230 + k, 23 + 58 * k, 539, 56, 47, 239, 129, 52}; }
// Camera buttons 182..197 (c = 0..15): camera c alone in full screen.
constexpr ButtonSpec CameraButton(int c) { return {182 + c, 26 + 32 * c, 511, 28, 20, 239, 129, 52}; }

struct SliderSpec {
    int x, y, trackWidth, trackHeight, thumbWidth, thumbHeight;
    int trackId, thumbId;
    int travelLeft, travelTop, travelRight, travelBottom;
    int orientation;
    uint8_t keyR, keyG, keyB;
    int maximum, position;
};

inline constexpr SliderSpec kSpeedSlider = {657, 552, 76, 11, 12, 11, 511, 510, 3, 0, 62, 16, 3, 152, 145, 139, 8, 4};

}  // namespace server_skin
