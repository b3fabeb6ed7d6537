#pragma once
// Resource ids of the viewer KOVAViewer's dialogs and the texts of its commands: opening
// recordings, time search, camera select. Prefixes as in kova_server.h. Keep one
// `constexpr int NAME = value;` a line: rescomp reads this file.

namespace kovaviewer {

// Strings
constexpr int IDS_EXIT_QUESTION = 171;
constexpr int IDS_NO_RECORDING = 172;
constexpr int IDS_AVI_FILTER = 185;
constexpr int IDS_AVI_CAPTION = 186;
constexpr int IDS_AVI_FAILED = 187;
constexpr int IDS_AVI_DONE = 188;
constexpr int IDS_TIME_SEARCH_TITLE = 300;
constexpr int IDS_AVI_TITLE = 301;
constexpr int IDS_SNAPSHOT_FAILED = 6201;

// Open-recordings dialog
constexpr int IDD_RECORD_OPEN = 190;
constexpr int IDC_RECORD_TIME = 1004;
constexpr int IDC_RECORD_FOLDER = 1022;
constexpr int IDC_RECORD_BROWSE = 1023;
constexpr int IDC_RECORD_DATE = 1024;
constexpr int IDC_RECORD_CAMERAS = 1028;
constexpr int IDC_RECORD_SELECT_ALL = 1029;
constexpr int IDC_RECORD_CLEAR = 1030;
constexpr int IDI_BROWSE_FOLDER = 246;

// Time search dialog
constexpr int IDD_TIME_SEARCH = 168;
constexpr int IDC_SEARCH_FROM = 1000;
constexpr int IDC_SEARCH_TIMES = 1001;
constexpr int IDC_SEARCH_TO = 1002;
constexpr int IDC_SEARCH_PROGRESS = 1008;
constexpr int IDC_SEARCH_START = 1009;
constexpr int IDC_SEARCH_PREVIEW = 1013;

// AVI export dialog
constexpr int IDD_AVI_EXPORT = 169;
constexpr int IDC_AVI_TO = 1002;
constexpr int IDC_AVI_FROM = 1004;
constexpr int IDC_AVI_COMPRESSOR = 1005;
constexpr int IDC_AVI_FILE = 1006;
constexpr int IDC_AVI_PROGRESS = 1008;
constexpr int IDC_AVI_EXPORT = 1009;

// Camera select dialog
constexpr int IDD_CAMERA_SELECT = 245;
constexpr int IDC_CAMERA_LIST = 1025;

}  // namespace kovaviewer
