#pragma once
// Resource ids of the monitoring client ZeltRemote where they name other things than the
// server's same numbers: its title, its connection messages and its wait and mailbox dialogs.
// Prefixes as in kova_server.h. Keep one `constexpr int NAME = value;` a line: rescomp reads
// this file.

namespace zeltremote {

// Strings
constexpr int IDS_CONNECTING = 113;
constexpr int IDS_LOGIN_REFUSED = 114;
constexpr int IDS_LOGIN_REFUSED_CAPTION = 115;
constexpr int IDS_WAITING_FOR_SETTINGS = 116;
constexpr int IDS_NO_SITE_SETTINGS = 118;
constexpr int IDS_EXIT_PROMPT_CAPTION = 130;
constexpr int IDS_SETTINGS_WHILE_CONNECTED = 143;
constexpr int IDS_EXIT_QUESTION = 144;
constexpr int IDS_MAIL_FIELDS_MISSING = 164;
constexpr int IDS_NO_ANNOUNCEMENT = 165;
constexpr int IDS_ADDRESS_FOUND = 166;
constexpr int IDS_ADDRESS_FOUND_CAPTION = 167;
constexpr int IDS_REMOTE_TITLE = 205;
constexpr int IDS_DISPLAY_TITLE = 206;
constexpr int IDS_CANNOT_CONNECT = 207;
constexpr int IDS_SETTINGS_REPLY_REFUSED = 260;
constexpr int IDS_SITE_LOST = 261;
constexpr int IDS_FRAME_REFUSED = 262;

// Dialogs and their controls
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_SITE_SETUP = 144;
constexpr int IDD_CONNECT_WAIT = 145;
constexpr int IDD_SETTINGS_WAIT = 162;
constexpr int IDD_MONITOR_IP_MAIL = 163;
constexpr int IDC_WAIT_MESSAGE = 1001;
constexpr int IDC_MAIL_PASSWORD = 1002;
constexpr int IDC_MAILBOX_SERVER = 1010;
constexpr int IDC_MAIL_ID = 1011;
constexpr int IDC_MAILBOX_SENDER = 1012;
constexpr int IDC_SITE_NAME = 1001;
constexpr int IDC_SITE_PASSWORD = 1002;
constexpr int IDC_SITE_LAN_TYPE = 1006;
constexpr int IDC_SITE_MODEM_TYPE = 1007;
constexpr int IDC_SITE_MODEM = 1008;
constexpr int IDC_SITE_BY_MAIL = 1009;
constexpr int IDC_SITE_FOLDER = 1011;
constexpr int IDC_SITE_BROWSE = 1032;
constexpr int IDC_SITE_ADDRESS = 1048;
constexpr int IDC_SITE_PHONE = 1049;

// Icons
constexpr int IDI_MAINFRAME = 128;
constexpr int IDI_BROWSE = 148;

}  // namespace zeltremote
