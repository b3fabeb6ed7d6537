/*
 * Lists m_entries and selects the first entry beginning with m_strChoice, or none. OK copies the
 * selected text back, and leaves m_strChoice as it was when nothing is selected.
 */
#include "server/setup/string_choice_dlg.h"

#include "resources/ids/kova_server.h"
#include "server/setup/setup_helpers.h"

CStringChoiceDlg::CStringChoiceDlg(plat::Wnd* parent) : plat::Dialog(IDD_STRING_CHOICE, parent) {}

bool CStringChoiceDlg::OnInitDialog() {
    ResetItems(IDC_CHOICE_LIST);
    for (const std::string& e : m_entries) AddItemString(IDC_CHOICE_LIST, e);
    SetCurSel(IDC_CHOICE_LIST, m_strChoice.empty() ? -1 : FindItemPrefix(*this, IDC_CHOICE_LIST, m_strChoice));
    return true;
}

void CStringChoiceDlg::OnOK() {
    const int sel = GetCurSel(IDC_CHOICE_LIST);
    if (sel >= 0) m_strChoice = GetItemText(IDC_CHOICE_LIST, sel);
    EndDialog(plat::IDOK);
}
