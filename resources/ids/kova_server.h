#pragma once
// Resource ids of the server KOVA. Texts, dialogs, menus, the icon and the splash picture come
// from the language library; the IDP_ pictures (raw "Origin") are the program's own skin.
// Prefixes: IDS_ string, IDD_ dialog, IDC_ control, IDR_ menu, ID_ menu command, IDI_ icon,
// IDB_ bitmap, IDP_ picture of the program. Keep one `constexpr int NAME = value;` a line:
// rescomp reads this file.

// Strings
constexpr int IDS_EXIT_QUESTION = 144;
constexpr int IDS_EXIT_CAPTION = 198;
constexpr int IDS_APP_TITLE = 207;
constexpr int IDS_NO_CAPTURE_DEVICE = 212;
constexpr int IDS_FREE_SPACE_FORMAT = 290;
constexpr int IDS_PROGRAM_SETUP_CAPTION = 510;
constexpr int IDS_DISPLAY_SETUP_CAPTION = 512;
constexpr int IDS_RECORD_ALARM_SETUP_CAPTION = 516;
constexpr int IDS_ALREADY_RUNNING = 1151;
constexpr int IDS_RECORDING_MARK = 1157;

// About box
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDC_ABOUT_BUILD_DATE = 1102;
constexpr int IDC_ABOUT_BUILD = 1131;

// Administrator password prompt
constexpr int IDD_PASSWORD = 165;
constexpr int IDC_PASSWORD_EDIT = 1011;

// Clock overlay of the full-screen mode
constexpr int IDD_CLOCK_OVERLAY = 225;

// Popup menu of a display cell
constexpr int IDR_CHANNEL_MENU = 162;
constexpr int ID_CHANNEL_RENAME = 1093;
constexpr int ID_CHANNEL_SETUP = 1094;
constexpr int ID_CHANNEL_PICTURE = 1095;
constexpr int ID_CHANNEL_CLEAR = 1096;
constexpr int CHANNEL_SHOW_FIRST_COMMAND = 1097;  // + channel index (no resource)

constexpr int IDI_MAINFRAME = 128;
constexpr int IDB_SPLASH = 101;

// Skin pictures of the main window; a button's picture id is also its control and command id.
constexpr int IDP_BACKGROUND = 512;
constexpr int IDP_EXIT = 198;
constexpr int IDP_MINIMIZE = 204;
constexpr int IDP_VIEWER = 206;
constexpr int IDP_PROGRAM_SETUP = 201;
constexpr int IDP_RECORD_SETUP = 203;
constexpr int IDP_DISPLAY_SETUP = 200;
constexpr int IDP_TOUR = 202;
constexpr int IDP_FULL_SCREEN = 238;
constexpr int IDP_LENS_FIRST = 490;
constexpr int IDP_LENS_SECOND = 491;
constexpr int IDP_PTZ_PORT = 492;
constexpr int IDP_PTZ_UP = 501;
constexpr int IDP_PTZ_UP_RIGHT = 502;
constexpr int IDP_PTZ_RIGHT = 503;
constexpr int IDP_PTZ_DOWN_RIGHT = 504;
constexpr int IDP_PTZ_DOWN = 505;
constexpr int IDP_PTZ_DOWN_LEFT = 506;
constexpr int IDP_PTZ_LEFT = 507;
constexpr int IDP_PTZ_UP_LEFT = 508;
constexpr int IDP_PTZ_CENTRE = 509;
constexpr int IDP_LAYOUT_FIRST = 230;  // 230..237: one cell .. sixteen cells
constexpr int IDP_LAYOUT_LAST = 237;
constexpr int IDP_CAMERA_FIRST = 182;  // 182..197: camera 0..15 alone
constexpr int IDP_CAMERA_LAST = 197;
constexpr int IDP_SPEED_THUMB = 510;
constexpr int IDP_SPEED_TRACK = 511;
