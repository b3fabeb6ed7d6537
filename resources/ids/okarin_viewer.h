#pragma once
// Resource ids of the browser control's viewer dialog: its template, the clock window, the
// cell menu and the texts it shows, and the skin pictures of its buttons (picture id =
// control id = command id). Keep one `constexpr int NAME = value;` a line: rescomp reads
// this file.

namespace okarin_ids {

// Dialogs and controls
constexpr int IDD_VIEWER = 201;
constexpr int IDC_VIEWER_SKIN = 282;
constexpr int IDD_CLOCK = 269;

// Strings
constexpr int IDS_ADDRESS_BOOK_LOCKED = 229;
constexpr int IDS_INFORMATION_TEXT = 505;
constexpr int IDS_INFORMATION_CAPTION = 506;

// The cell menu and its fixed item
constexpr int IDR_CELL_MENU = 262;
constexpr int ID_CELL_REMOVE = 502;
constexpr int ID_CELL_CAMERA_FIRST = 504;

// Skin pictures, controls and commands
constexpr int IDB_VIEWER_BACKGROUND = 202;
constexpr int IDC_CAMERA_FIRST = 203;
constexpr int IDC_LAYOUT_SINGLE = 219;
constexpr int IDC_LAYOUT_4 = 220;
constexpr int IDC_LAYOUT_6 = 221;
constexpr int IDC_LAYOUT_8 = 222;
constexpr int IDC_LAYOUT_9 = 223;
constexpr int IDC_LAYOUT_10 = 224;
constexpr int IDC_LAYOUT_13 = 225;
constexpr int IDC_LAYOUT_16 = 226;
constexpr int IDC_FULL_SCREEN = 227;
constexpr int IDC_FULL_SCREEN_SEQUENCE = 228;
constexpr int IDC_SPEED_THUMB = 231;
constexpr int IDC_SPEED_TRACK = 232;
constexpr int IDC_PTZ_CAMERA = 233;
constexpr int IDC_PTZ_DOWN = 234;
constexpr int IDC_PTZ_LEFT = 235;
constexpr int IDC_PTZ_DOWN_LEFT = 236;
constexpr int IDC_PTZ_UP_LEFT = 237;
constexpr int IDC_PTZ_CENTRE = 238;
constexpr int IDC_PTZ_RIGHT = 239;
constexpr int IDC_PTZ_DOWN_RIGHT = 240;
constexpr int IDC_PTZ_UP = 241;
constexpr int IDC_PTZ_UP_RIGHT = 242;
constexpr int IDC_LENS_ONE = 243;
constexpr int IDC_LENS_TWO = 244;
constexpr int IDC_VIEWER_CLOSE = 245;
constexpr int IDC_VIEWER_MINIMISE = 246;
constexpr int IDC_POLL_STOP = 247;
constexpr int IDC_POLL_START = 248;
constexpr int IDC_ALARM_AUDIO = 249;
constexpr int IDC_INFORMATION = 250;
constexpr int IDC_CHANGE_SERVER = 251;
constexpr int IDC_RECORD_SETUP = 252;
constexpr int IDC_PLAY_BACKWARD = 255;
constexpr int IDC_PLAY_HOLD = 256;
constexpr int IDC_PLAY_FORWARD = 257;
constexpr int IDC_PLAYBACK_INFORMATION = 258;
constexpr int IDC_PLAYBACK_HOLD = 259;
constexpr int IDC_PLAYBACK_RECORD_SETUP = 260;
constexpr int IDC_REMOTE_PLAYBACK = 261;
constexpr int IDC_ADDRESS_BOOK = 290;

}  // namespace okarin_ids
