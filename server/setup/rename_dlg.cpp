/*
 * Modal rename dialog. The old name is written to its label only when loading. The new name goes
 * through data exchange, and the colour button edits m_nColor and repaints the sample. OK checks
 * the new name against the other cameras' names before closing with IDOK.
 */
#include "server/setup/rename_dlg.h"

#include "platform/ui/ddx.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/setup/caption_colour.h"
#include "server/setup/setup_helpers.h"

CRenameDlg::CRenameDlg(plat::Wnd* parent) : plat::Dialog(IDD_RENAME, parent) {}

void CRenameDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_RENAME_NEW, m_strNewName);
    // The old name is shown but never read back.
    if (!dx.saving()) SetDlgItemText(IDC_RENAME_OLD, m_strOldName);
}

bool CRenameDlg::OnCommand(int id) {
    if (id == IDC_RENAME_COLOUR) {
        if (ChooseCaptionColour(m_nColor)) Invalidate();
        return true;
    }
    return plat::Dialog::OnCommand(id);
}

void CRenameDlg::OnOK() {
    const std::string before = m_strNewName;
    if (!UpdateData(true)) return;
    if (!IsAcceptableCameraName(m_strNewName, m_strOldName, m_otherNames)) {
        plat::MessageBoxById(this, IDS_CAMERA_NAME_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
        // On refusal the member returns to its value from before UpdateData, while the edit box
        // keeps the typed text and takes focus.
        m_strNewName = before;
        GotoDlgCtrl(IDC_RENAME_NEW);
        return;
    }
    EndDialog(plat::IDOK);
}

void CRenameDlg::OnPaint(plat::Dc& dc) { DrawColourSample(dc, {105, 115}, {170, 115}, m_nColor); }
