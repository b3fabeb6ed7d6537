/*
 * Runs the prompt's idle countdown: a one-second timer counts ticks and typing in the edit sets
 * the count back to 0.
 */
#include "lib/skin/password_dlg.h"

#include "platform/ui/ddx.h"

CPasswordDlg::CPasswordDlg(plat::Wnd* parent) : Dialog(kTemplateId, parent) {}

bool CPasswordDlg::OnInitDialog() {
    m_password.clear();
    Dialog::OnInitDialog();
    m_idleCount = 0;
    SetTimer(kIdleTimerId, kIdlePeriodMs);
    return true;
}

void CPasswordDlg::OnTimer(uint32_t id) {
    if (id != kIdleTimerId) return;
    // The fifth tick without typing makes the count 5, past kIdleTicksAllowed, and cancels the
    // prompt.
    if (++m_idleCount > kIdleTicksAllowed) EndDialog(plat::IDCANCEL);
}

void CPasswordDlg::OnEditChange(int id) {
    if (id == kEditId) m_idleCount = 0;
}

void CPasswordDlg::OnDestroy() { KillTimer(kIdleTimerId); }

void CPasswordDlg::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, kEditId, m_password); }
