/*
 * Each tick first lets the SettingsReplyWatch poll for the reply, then ends with OK when a
 * settings reply is held, or with Cancel when the watch reports failure.
 */
#include "settings_wait_dlg.h"

#include "platform/resources/resource_module.h"
#include "resources/ids/zelt_remote.h"

CSettingsWaitDlg::CSettingsWaitDlg(monitor::SettingsReplyWatch& watch, plat::Wnd* parent)
    : plat::Dialog(zeltremote::IDD_SETTINGS_WAIT, parent), watch_(watch) {}

bool CSettingsWaitDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    SetTimer(kPollTimer, kPollMs);
    SetDlgItemText(zeltremote::IDC_WAIT_MESSAGE, plat::LoadResString(zeltremote::IDS_WAITING_FOR_SETTINGS));
    return true;
}

void CSettingsWaitDlg::OnTimer(uint32_t id) {
    if (id != kPollTimer || IsEnded()) return;
    // Polling comes before the checks, so a reply taken in on this tick ends the dialog at once.
    watch_.PollForReply();
    if (watch_.HasSettingsReply())
        EndDialog(plat::IDOK);
    else if (watch_.HasFailed())
        EndDialog(plat::IDCANCEL);
}

void CSettingsWaitDlg::OnDestroy() {
    plat::Dialog::OnDestroy();
    KillTimer(kPollTimer);
}
