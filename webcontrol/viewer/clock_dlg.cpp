#include "clock_dlg.h"

#include <ctime>

#include "resources/ids/okarin_viewer.h"

namespace okarin {

CClockDlg::CClockDlg() : plat::Dialog(okarin_ids::IDD_CLOCK) {}

bool CClockDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetTimer(kTimer, 1000);
    OnTimer(kTimer);
    return true;
}

void CClockDlg::OnTimer(uint32_t id) {
    if (id != kTimer) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d %H:%M:%S", &local);
    SetWindowText(text);
}

void CClockDlg::OnDestroy() { KillTimer(kTimer); }

}  // namespace okarin
