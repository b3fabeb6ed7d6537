/*
 * Two polled wait dialogs that work on raw client pointers. Each kTimer tick calls Check, which
 * ends the dialog once its condition is met; a null pointer makes Check do nothing, which leaves
 * the dialog to the user.
 */
#include "monitor/wait_dialogs.h"

#include "monitor/remote_clients.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"
#include "resources/ids/zelt_remote.h"

using namespace zeltremote;

CConnectWaitDlg::CConnectWaitDlg(CRemoteClients* clients, plat::Wnd* parent)
    : plat::Dialog(IDD_CONNECT_WAIT, parent), m_pClients(clients) {}

bool CConnectWaitDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetDlgItemText(IDC_WAIT_MESSAGE, plat::LoadResString(IDS_CONNECTING));
    CenterWindow();
    m_bBusy = false;
    SetTimer(kTimer, kPeriodMs);
    return true;
}

void CConnectWaitDlg::OnTimer(uint32_t id) {
    if (id == kTimer) Check();
}

void CConnectWaitDlg::Check() {
    // m_bBusy holds off ticks that arrive while the refusal message box is up.
    if (m_bBusy || IsEnded() || !m_pClients) return;
    if (m_pClients->HasConnections()) {
        EndDialog(plat::IDOK);
        return;
    }
    // A refusal is told to the user before the dialog cancels; with neither a connection nor a
    // refusal, the dialog keeps waiting.
    if (m_pClients->IsLoginRefused()) {
        m_bBusy = true;
        plat::MessageBox(this, plat::LoadResString(IDS_LOGIN_REFUSED), "", plat::MB_OK);
        m_bBusy = false;
        EndDialog(plat::IDCANCEL);
    }
}

void CConnectWaitDlg::OnDestroy() {
    KillTimer(kTimer);
    plat::Dialog::OnDestroy();
}

CSettingsWaitDlg::CSettingsWaitDlg(CRemoteSettingClient* client, plat::Wnd* parent)
    : plat::Dialog(IDD_SETTINGS_WAIT, parent), m_pClient(client) {}

bool CSettingsWaitDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetDlgItemText(IDC_WAIT_MESSAGE, plat::LoadResString(IDS_WAITING_FOR_SETTINGS));
    SetTimer(kTimer, kPeriodMs);
    return true;
}

void CSettingsWaitDlg::OnTimer(uint32_t id) {
    if (id == kTimer) Check();
}

void CSettingsWaitDlg::Check() {
    // Any nonzero reply length counts as a reply held and ends the dialog with OK.
    if (!IsEnded() && m_pClient && m_pClient->GetReplyLength() != 0) EndDialog(plat::IDOK);
}

void CSettingsWaitDlg::OnDestroy() {
    KillTimer(kTimer);
    plat::Dialog::OnDestroy();
}
