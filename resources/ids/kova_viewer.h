#pragma once
// Resource ids of the recorded-file viewer KOVAViewer. Texts, the About box and the icon come
// from its language library; the IDP_ pictures (raw "WNDDATA") are the program's own skin.
// The tooltip of each button and slider is the string whose id is the control's id. Prefixes
// as in kova_server.h. Keep one `constexpr int NAME = value;` a line: rescomp reads this file.

namespace kova_viewer {

// Strings
constexpr int IDS_WINDOW_TITLE = 168;
constexpr int IDS_CONTROL_FAILED = 169;
constexpr int IDS_CONTROL_FAILED_CAPTION = 170;
constexpr int IDS_ALREADY_RUNNING = 32774;

// Tooltips: the commands of the buttons and sliders
constexpr int IDS_TIP_EXIT = 110;
constexpr int IDS_TIP_GO_TO_TIME = 111;
constexpr int IDS_TIP_PLAY = 115;
constexpr int IDS_TIP_PAUSE = 118;
constexpr int IDS_TIP_TO_START = 119;
constexpr int IDS_TIP_MINIMISE = 120;
constexpr int IDS_TIP_PRINT = 122;
constexpr int IDS_TIP_ZOOM_OUT = 123;
constexpr int IDS_TIP_ZOOM_IN = 124;
constexpr int IDS_TIP_BRIGHTNESS = 125;
constexpr int IDS_TIP_POSITION = 126;
constexpr int IDS_TIP_ZOOM_OFF = 128;
constexpr int IDS_TIP_OPEN = 191;
constexpr int IDS_TIP_SPEED_1 = 193;
constexpr int IDS_TIP_SPEED_2 = 194;
constexpr int IDS_TIP_SPEED_3 = 195;
constexpr int IDS_TIP_SPEED_4 = 196;
constexpr int IDS_TIP_SPEED_5 = 197;
constexpr int IDS_TIP_SPEED_6 = 198;
constexpr int IDS_TIP_SPEED_7 = 199;
constexpr int IDS_TIP_SPEED_8 = 200;
constexpr int IDS_TIP_SPEED_9 = 201;
constexpr int IDS_TIP_CONTRAST = 204;
constexpr int IDS_TIP_CAMERA_1 = 213;
constexpr int IDS_TIP_CAMERA_2 = 214;
constexpr int IDS_TIP_CAMERA_3 = 215;
constexpr int IDS_TIP_CAMERA_4 = 216;
constexpr int IDS_TIP_CAMERA_5 = 217;
constexpr int IDS_TIP_CAMERA_6 = 218;
constexpr int IDS_TIP_CAMERA_7 = 219;
constexpr int IDS_TIP_CAMERA_8 = 220;
constexpr int IDS_TIP_CAMERA_9 = 221;
constexpr int IDS_TIP_CAMERA_10 = 222;
constexpr int IDS_TIP_CAMERA_11 = 224;
constexpr int IDS_TIP_CAMERA_12 = 225;
constexpr int IDS_TIP_CAMERA_13 = 226;
constexpr int IDS_TIP_CAMERA_14 = 227;
constexpr int IDS_TIP_CAMERA_15 = 228;
constexpr int IDS_TIP_CAMERA_16 = 229;
constexpr int IDS_TIP_LAYOUT_1 = 234;
constexpr int IDS_TIP_LAYOUT_4 = 235;
constexpr int IDS_TIP_LAYOUT_6 = 236;
constexpr int IDS_TIP_LAYOUT_8 = 237;
constexpr int IDS_TIP_LAYOUT_9 = 238;
constexpr int IDS_TIP_LAYOUT_10 = 239;
constexpr int IDS_TIP_LAYOUT_13 = 240;
constexpr int IDS_TIP_LAYOUT_16 = 241;
constexpr int IDS_TIP_BMP_SNAPSHOT = 32771;
constexpr int IDS_TIP_JPEG_SNAPSHOT = 32772;
constexpr int IDS_TIP_AVI_EXPORT = 32773;

// About box
constexpr int IDD_ABOUTBOX = 100;

// Icon of the window
constexpr int IDI_MAINFRAME = 128;

}  // namespace kova_viewer
