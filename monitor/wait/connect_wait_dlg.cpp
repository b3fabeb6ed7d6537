/*
 * Polls a ConnectionWatch every kPollMs and ends with OK once connected, with Cancel after a
 * refusal message, or with Cancel and no message once the watch is over.
 */
#include "connect_wait_dlg.h"

#include "platform/resources/resource_module.h"
#include "platform/ui/message_box.h"
#include "resources/ids/zelt_remote.h"

CConnectWaitDlg::CConnectWaitDlg(monitor::ConnectionWatch& watch, plat::Wnd* parent)
    : plat::Dialog(zeltremote::IDD_CONNECT_WAIT, parent), watch_(watch) {}

bool CConnectWaitDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetDlgItemText(zeltremote::IDC_WAIT_MESSAGE, plat::LoadResString(zeltremote::IDS_CONNECTING));
    CenterWindow();
    busy_ = false;
    SetTimer(kPollTimer, kPollMs);
    return true;
}

void CConnectWaitDlg::OnTimer(uint32_t id) {
    if (id != kPollTimer || busy_ || IsEnded()) return;
    if (watch_.IsConnected()) {
        EndDialog(plat::IDOK);
    } else if (watch_.IsLoginRefused()) {
        // The message box waits for the user while timer ticks still arrive; busy_ makes those
        // ticks return until the box closes.
        busy_ = true;
        plat::MessageBoxById(this, zeltremote::IDS_LOGIN_REFUSED, 0, plat::MB_OK);
        busy_ = false;
        EndDialog(plat::IDCANCEL);
    } else if (watch_.IsOver()) {
        EndDialog(plat::IDCANCEL);
    }
}

void CConnectWaitDlg::OnDestroy() {
    plat::Dialog::OnDestroy();
    KillTimer(kPollTimer);
}
