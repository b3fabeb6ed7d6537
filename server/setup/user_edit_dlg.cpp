/*
 * Shows an account's fields, filled from the public members when changing one and blank when
 * adding. OK checks the typed values and writes the password and right flags back only when they
 * pass.
 */
#include "server/setup/user_edit_dlg.h"

#include <algorithm>

#include "platform/ui/ddx.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"

CUserEditDlg::CUserEditDlg(plat::Wnd* parent) : plat::Dialog(IDD_USER_EDIT, parent) {}

bool CUserEditDlg::OnInitDialog() {
    if (m_bEditMode) {
        // Both fields start with the stored password, so they match until the user changes one.
        password_ = confirmation_ = m_strPassword;
        // Bit 1 is remote view and bit 2 is remote setting; both set gives 3.
        remoteView_ = (m_nFlags & 1) ? 1 : 0;
        remoteSetting_ = (m_nFlags & 2) ? 1 : 0;
    } else {
        m_strName.clear();
        password_.clear();
        confirmation_.clear();
        remoteView_ = remoteSetting_ = 0;
    }
    UpdateData(false);
    EnableDlgItem(IDC_EDIT_NAME, !m_bEditMode);
    return true;
}

void CUserEditDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_EDIT_REMOTE_SETTING, remoteSetting_);
    plat::DDX_Check(dx, IDC_EDIT_REMOTE_VIEW, remoteView_);
    plat::DDX_Text(dx, IDC_EDIT_NAME, m_strName);
    plat::DDX_Text(dx, IDC_EDIT_PASSWORD, password_);
    plat::DDX_Text(dx, IDC_EDIT_CONFIRM, confirmation_);
}

void CUserEditDlg::OnOK() {
    if (!UpdateData(true)) return;
    if (password_ != confirmation_) {
        plat::MessageBoxById(nullptr, IDS_PASSWORD_MISMATCH, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
        // The dialog closes with IDCANCEL here, and m_strPassword and m_nFlags keep their old
        // values.
        EndDialog(plat::IDCANCEL);
        return;
    }
    // An account without a password never logs in, and of two with one name only the first
    // would: both are refused here, and the dialog stays open to correct them.
    const bool taken =
        !m_bEditMode && std::find(m_takenNames.begin(), m_takenNames.end(), m_strName) != m_takenNames.end();
    if (password_.empty() || m_strName.empty() || taken) {
        plat::MessageBoxById(nullptr, IDS_ACCOUNT_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
        // Focus goes to the password only when a name is given; otherwise to the name.
        GotoDlgCtrl(password_.empty() && !m_strName.empty() ? IDC_EDIT_PASSWORD : IDC_EDIT_NAME);
        return;
    }
    m_strPassword = password_;
    m_nFlags = (remoteView_ ? 1 : 0) | (remoteSetting_ ? 2 : 0);
    EndDialog(plat::IDOK);
}
