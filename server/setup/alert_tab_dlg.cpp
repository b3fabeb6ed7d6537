/*
 * Shared behaviour of the alert tabs: a click on the enabled box switches the follower controls,
 * and the row helpers edit entry lists in place.
 */
#include "server/setup/alert_tab_dlg.h"

#include "platform/ui/common_controls.h"

bool CAlertTabDlg::OnCommand(int id) {
    if (id != enableBox_) return plat::Dialog::OnCommand(id);
    EnableControls();
    return true;
}

void CAlertTabDlg::EnableControls() {
    const bool on = IsEnabledBoxSet();
    for (int id : followers_) EnableDlgItem(id, on);
}

const void* CAlertTabDlg::DeleteSelectedRow(int listId) {
    const int sel = GetCurSel(listId);
    if (sel < 0) return nullptr;
    const void* entry = plat::GetRowData(*this, listId, sel);
    DeleteRow(listId, sel);
    return entry;
}

void CAlertTabDlg::MoveSelectedRow(int listId, int delta) {
    const int sel = GetCurSel(listId);
    const int to = sel + delta;
    // Example: with 3 rows and row 2 selected, a delta of +1 gives 3, which is out of range, so
    // nothing moves.
    if (sel < 0 || to < 0 || to >= GetItemCount(listId)) return;
    plat::DragListItem(*this, listId, sel, to);
    SetCurSel(listId, to);
}
