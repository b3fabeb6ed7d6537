#pragma once
// Resource ids of the browser control's channel settings dialogs (change server, alarm and
// audio, recording, pan/tilt/zoom camera). Keep one `constexpr int NAME = value;` a line:
// rescomp reads this file.

namespace okarin {

constexpr int IDD_CHANGE_SERVER = 266;
constexpr int IDC_CHANGE_GROUP = 216;
constexpr int IDC_CHANGE_ON = 279;
// The sixteen rows: each column's control of channel n is its first id + n.
constexpr int IDC_CHANGE_NAME_FIRST = 1000;
constexpr int IDC_CHANGE_ADDRESS_FIRST = 1016;
constexpr int IDC_CHANGE_USER_FIRST = 1032;
constexpr int IDC_CHANGE_PASSWORD_FIRST = 1048;
constexpr int IDC_CHANGE_CAMERA_FIRST = 1064;
constexpr int IDC_CHANGE_ALARM_FIRST = 1080;
constexpr int IDC_CHANGE_AUDIO_FIRST = 1096;

constexpr int IDD_ALARM_AUDIO = 270;
constexpr int IDC_AUDIO_CHANNEL = 214;
constexpr int IDC_AUDIO_ON = 297;
constexpr int IDC_BEEP_ON = 298;
constexpr int IDC_BEEP_ALL_ON = 325;
constexpr int IDC_BEEP_ALL_OFF = 326;

constexpr int IDD_RECORD_SETUP = 273;
constexpr int IDI_REC_BROWSE = 274;
constexpr int IDC_REC_ON = 275;
constexpr int IDC_REC_FOLDER = 307;
constexpr int IDC_REC_BROWSE = 308;
constexpr int IDC_REC_ALL_ON = 3;
constexpr int IDC_REC_ALL_OFF = 4;

constexpr int IDD_PTZ_CAMERA = 258;
constexpr int IDC_PTZ_CAMERA_INDEX = 203;

}  // namespace okarin
