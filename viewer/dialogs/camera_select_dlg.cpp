/*
 * Runs a list dialog of camera labels: OnInitDialog fills the list from m_labels and selects the
 * first row, and OnOK records the selected list position. ChooseCameraEntry maps that position
 * back through EntryForPosition to an index into entries.
 */
#include "viewer/dialogs/camera_select_dlg.h"

#include "resources/ids/kova_viewer_dialogs.h"

using namespace kovaviewer;

CCameraSelectDlg::CCameraSelectDlg(plat::Wnd* parent) : Dialog(IDD_CAMERA_SELECT, parent) {}

bool CCameraSelectDlg::OnInitDialog() {
    Dialog::OnInitDialog();
    for (const std::string& label : m_labels) AddItemString(IDC_CAMERA_LIST, label);
    if (!m_labels.empty()) SetCurSel(IDC_CAMERA_LIST, 0);
    return true;
}

void CCameraSelectDlg::OnOK() {
    if (!UpdateData(true)) return;
    m_nChosen = GetCurSel(IDC_CAMERA_LIST);
    EndDialog(plat::IDOK);
}

int ChooseCameraEntry(plat::Wnd* owner, std::span<const PaneEntryView> entries) {
    CCameraSelectDlg dialog(owner);
    dialog.m_labels = SelectableLabels(entries);
    // A cancelled dialog returns -1 before any mapping.
    if (dialog.DoModal() != plat::IDOK) return -1;
    return EntryForPosition(entries, dialog.m_nChosen);
}
