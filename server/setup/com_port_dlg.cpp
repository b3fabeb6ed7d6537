/*
 * Shows the stored port as selected only when it is one of the combo's entries, and on OK keeps
 * the chosen entry only when it is below kMaxPorts.
 */
#include "server/setup/com_port_dlg.h"

#include "resources/ids/kova_server.h"

CComPortDlg::CComPortDlg(plat::Wnd* parent) : plat::Dialog(IDD_PTZ_PORT, parent) {}

bool CComPortDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetCurSel(IDC_PTZ_PORT, m_nPort >= 0 && m_nPort < GetItemCount(IDC_PTZ_PORT) ? m_nPort : -1);
    return true;
}

void CComPortDlg::OnOK() {
    const int chosen = GetCurSel(IDC_PTZ_PORT);
    if (chosen >= 0 && chosen < kMaxPorts) m_nPort = chosen;
    EndDialog(plat::IDOK);
}
