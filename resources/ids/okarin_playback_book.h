#pragma once
// Resource ids of the browser control's remote playback dialog and server address book:
// their templates, controls and texts. Keep one `constexpr int NAME = value;` a line:
// rescomp reads this file.

namespace okarin_ids {

// Remote playback dialog
constexpr int IDD_PLAYBACK = 268;
constexpr int IDC_PLAYBACK_CHANNEL = 215;
constexpr int IDC_PLAYBACK_LIST = 216;
constexpr int IDC_PLAYBACK_STEP = 219;
constexpr int IDC_PLAYBACK_ON = 275;
constexpr int IDS_PLAYBACK_NONE_CHOSEN = 26801;
constexpr int IDS_PLAYBACK_BEYOND_LIST = 26802;

// Server address book and its entry dialog
constexpr int IDD_SERVER_LIST = 292;
constexpr int IDC_BOOK_LIST = 327;
constexpr int IDC_BOOK_ADD = 308;
constexpr int IDC_BOOK_EDIT = 325;
constexpr int IDC_BOOK_DELETE = 326;
constexpr int IDS_BOOK_LABEL_COLUMN = 507;
constexpr int IDS_BOOK_ADDRESS_COLUMN = 508;
constexpr int IDS_BOOK_USER_COLUMN = 509;
constexpr int IDD_SERVER_ENTRY = 293;
constexpr int IDC_BOOK_ADDRESS = 211;
constexpr int IDC_BOOK_LABEL = 307;
constexpr int IDC_BOOK_USER = 212;
constexpr int IDC_BOOK_PASSWORD = 213;
constexpr int IDC_BOOK_PASSWORD_AGAIN = 222;

}  // namespace okarin_ids
