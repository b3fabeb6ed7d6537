#pragma once
// Resource ids of the browser control Okarin, served by its language library (application
// id 516). Prefixes as in kova_server.h. Keep one `constexpr int NAME = value;` a line:
// rescomp reads this file.

namespace okarin {

// Strings: the control's and the page's type names, the page's caption
constexpr int IDS_OKARIN = 1;
constexpr int IDS_OKARIN_PPG = 2;
constexpr int IDS_OKARIN_PPG_CAPTION = 200;

// Dialogs: the About box and the property page
constexpr int IDD_ABOUTBOX_OKARIN = 1;
constexpr int IDD_PROPPAGE_OKARIN = 200;

}  // namespace okarin
