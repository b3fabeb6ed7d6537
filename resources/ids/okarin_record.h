#pragma once
// Resource ids of the browser control's snapshot dialog and the text of its caption. Keep
// one `constexpr int NAME = value;` a line: rescomp reads this file.

namespace okarin_record_ids {

constexpr int IDD_SNAPSHOT = 263;
constexpr int IDC_SNAPSHOT_BMP = 204;
constexpr int IDC_SNAPSHOT_JPEG = 205;
constexpr int IDC_SNAPSHOT_PRINT = 206;
constexpr int IDS_SNAPSHOT_CAPTION = 250;

}  // namespace okarin_record_ids
