/*
 * Shows the profile's servers in a three-column list and edits a copy of them in entries_, whose
 * index matches the row: adding, editing and deleting change entries_ and the rows together. The
 * profile is written only by OK, which saves the whole list through ServerBook::Save and passes
 * the selected row's address and account to the opener.
 */
#include "server_list_dlg.h"

#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "resources/ids/okarin_playback_book.h"
#include "server_entry_dlg.h"
#include "webcontrol/viewer/session/viewer_log.h"

namespace okarin {

using namespace okarin_ids;

CServerListDlg::CServerListDlg(plat::Profile& profile, plat::Wnd* parent)
    : plat::Dialog(IDD_SERVER_LIST, parent), profile_(profile) {}

// Each row is inserted empty, and ShowRow then fills its three cells from the entry of the same
// index.
bool CServerListDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    InsertColumn(IDC_BOOK_LIST, 0, plat::LoadResString(IDS_BOOK_LABEL_COLUMN), 67);
    InsertColumn(IDC_BOOK_LIST, 1, plat::LoadResString(IDS_BOOK_ADDRESS_COLUMN), 94);
    InsertColumn(IDC_BOOK_LIST, 2, plat::LoadResString(IDS_BOOK_USER_COLUMN), 79);
    entries_ = ServerBook::Load(profile_);
    for (int row = 0; row < static_cast<int>(entries_.size()); ++row) {
        InsertRow(IDC_BOOK_LIST, row, "");
        ShowRow(row);
    }
    return true;
}

void CServerListDlg::ShowRow(int row) {
    const ServerEntry& e = entries_[static_cast<size_t>(row)];
    SetCellText(IDC_BOOK_LIST, row, 0, e.label);
    SetCellText(IDC_BOOK_LIST, row, 1, e.address);
    SetCellText(IDC_BOOK_LIST, row, 2, e.userName);
}

// Takes the first selected row. It gives -1 when nothing is selected or the row is outside
// entries_, so callers can index entries_ with any non-negative result.
int CServerListDlg::SelectedRow() const {
    const std::vector<int> rows = plat::GetSelectedRows(*this, IDC_BOOK_LIST);
    if (rows.empty() || rows.front() < 0 || rows.front() >= static_cast<int>(entries_.size())) return -1;
    return rows.front();
}

bool CServerListDlg::OnCommand(int id) {
    switch (id) {
    case IDC_BOOK_ADD: OnAdd(); return true;
    case IDC_BOOK_EDIT: OnEdit(); return true;
    case IDC_BOOK_DELETE: OnDelete(); return true;
    default: return plat::Dialog::OnCommand(id);
    }
}

// A new entry keeps passwordReadable at its default of true, so Save protects the typed password.
// It is appended, so its row is the last index.
void CServerListDlg::OnAdd() {
    CServerEntryDlg entry(this);
    if (entry.DoModal() != plat::IDOK) return;
    ServerEntry e;
    e.label = entry.label;
    e.address = entry.address;
    e.userName = entry.userName;
    e.password = entry.password;
    entries_.push_back(std::move(e));
    const int row = static_cast<int>(entries_.size()) - 1;
    InsertRow(IDC_BOOK_LIST, row, "");
    ShowRow(row);
}

// Both password fields start from e.password, which is empty for a password that could not be
// read. Example: an unreadable stored password, and OK with the fields left empty, keeps
// storedPassword for Save.
void CServerListDlg::OnEdit() {
    const int row = SelectedRow();
    if (row < 0) return;
    ServerEntry& e = entries_[static_cast<size_t>(row)];
    CServerEntryDlg entry(this);
    entry.label = e.label;
    entry.address = e.address;
    entry.userName = e.userName;
    entry.password = entry.passwordAgain = e.password;
    if (entry.DoModal() != plat::IDOK) return;
    e.label = entry.label;
    e.address = entry.address;
    e.userName = entry.userName;
    // A stored password that could not be read is kept until another one is typed.
    if (e.passwordReadable || !entry.password.empty()) {
        e.password = entry.password;
        e.passwordReadable = true;
    }
    ShowRow(row);
}

void CServerListDlg::OnDelete() {
    const int row = SelectedRow();
    if (row < 0) return;
    // The entry and the row go at the same index, which keeps the two parallel.
    entries_.erase(entries_.begin() + row);
    DeleteRow(IDC_BOOK_LIST, row);
    // Nothing stays selected, so a second press does not delete a neighbour unasked.
    for (int r : plat::GetSelectedRows(*this, IDC_BOOK_LIST)) plat::SetRowSelected(*this, IDC_BOOK_LIST, r, false);
}

// With no selection the chosen fields stay empty. A failed save is only logged, and the dialog
// still ends with IDOK.
void CServerListDlg::OnOK() {
    const int row = SelectedRow();
    if (row >= 0) {
        const ServerEntry& e = entries_[static_cast<size_t>(row)];
        chosenAddress = e.address;
        chosenUserName = e.userName;
        chosenPassword = e.password;
    }
    // The user's list stays on the screen's side of a failed disk: the log says so.
    if (!ServerBook::Save(profile_, entries_)) ViewerLog("The address book could not be written");
    EndDialog(plat::IDOK);
}

}  // namespace okarin
