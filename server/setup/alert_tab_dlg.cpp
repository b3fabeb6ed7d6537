#include "server/setup/alert_tab_dlg.h"

bool CAlertTabDlg::OnCommand(int id) {
    if (id != enableBox_) return plat::Dialog::OnCommand(id);
    EnableControls();
    return true;
}

void CAlertTabDlg::EnableControls() {
    const bool on = IsEnabledBoxSet();
    for (int id : followers_) EnableDlgItem(id, on);
}
