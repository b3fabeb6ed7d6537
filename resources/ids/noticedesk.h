#pragma once
// Resource ids of the alarm notice receiver NoticeDesk. They name other things than the
// server's same numbers, so its texts, dialogs and icons live in a language library of their
// own. Prefixes as in kova_server.h. Keep one `constexpr int NAME = value;` a line: rescomp
// reads this file.

namespace noticedesk {

// Strings
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDS_SOCKETS_FAILED = 103;
constexpr int IDS_COLUMN_DATE = 104;
constexpr int IDS_COLUMN_TIME = 105;
constexpr int IDS_COLUMN_TEXT = 106;
constexpr int IDS_ALREADY_RUNNING = 107;

// Dialogs and their controls
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_NOTICE_DIALOG = 102;
constexpr int IDC_NOTICE_LIST = 1000;
constexpr int IDC_EXIT = 1001;

// Icons: the window and quiet tray icon, and the other half of the blinking tray icon
constexpr int IDI_MAINFRAME = 128;
constexpr int IDI_ALARM = 130;

}  // namespace noticedesk
