/*
 * Implements the shared part of the modem alert tabs over the controls named in a ModemAlertIds.
 * OnInitDialog fills the modem list once from the TAPI devices. FillFromJob then has the derived
 * class take a clone (TakeClone), which lists its entries, and picks the modem. LoadFromJob clears
 * the entry list and the edits first, so the rows TakeClone adds do not join the old ones. Each
 * row carries a pointer into the derived class's copy: EntriesInListOrder reads these back, and
 * the remove command hands the pointer to ForgetEntry.
 */
#include "server/setup/modem_alert_dlg.h"

#include "lib/alerts/alert_job.h"
#include "platform/modem/dial_string.h"
#include "platform/modem/modem_devices.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/setup/checked_format.h"

namespace {

// The shared lists and buttons come first, then the tab's own edits, so the enabled box governs
// all of them.
std::vector<int> Followers(const ModemAlertIds& ids, const std::vector<int>& editFollowers) {
    std::vector<int> all{ids.modemList, ids.entryList, ids.up, ids.down, ids.add, ids.remove};
    all.insert(all.end(), editFollowers.begin(), editFollowers.end());
    return all;
}

}  // namespace

CModemAlertDlg::CModemAlertDlg(uint32_t templateId, plat::Wnd* parent, const ModemAlertIds& ids,
                               const std::vector<int>& editFollowers)
    : CAlertTabDlg(templateId, parent, ids.enableBox, Followers(ids, editFollowers)), ids_(ids) {}

void CModemAlertDlg::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Check(dx, ids_.enableBox, enabled_); }

bool CModemAlertDlg::OnInitDialog() {
    plat::SetButtonIcon(*this, ids_.add, IDI_ADD);
    plat::SetButtonIcon(*this, ids_.remove, IDI_REMOVE);
    plat::SetButtonIcon(*this, ids_.up, IDI_MOVE_UP);
    plat::SetButtonIcon(*this, ids_.down, IDI_MOVE_DOWN);
    std::vector<std::string> modems;
    EnumTapiDevices(modems, 0);
    for (const std::string& name : modems) AddItemString(ids_.modemList, name);
    hasModems_ = !modems.empty();
    FillFromJob();
    return true;
}

void CModemAlertDlg::FillFromJob() {
    const auto [enabled, modem] = TakeClone();
    // The job's modem when the PC has it, else the first; a reload keeps the one shown.
    if (GetCurSel(ids_.modemList) < 0 && hasModems_) {
        // Example: modems A, B, C with job modem B gives index 1, and an unknown name leaves index
        // 0; if a name appears twice, the last match wins.
        int index = 0;
        for (int i = 0; i < GetItemCount(ids_.modemList); ++i)
            if (GetItemText(ids_.modemList, i) == modem) index = i;
        SetCurSel(ids_.modemList, index);
    }
    // Without a modem nothing can be set up: the box stays clear and out of reach.
    enabled_ = enabled && hasModems_ ? 1 : 0;
    UpdateData(false);
    // Disabling the box itself keeps the user from setting it when there is no modem to use.
    EnableDlgItem(ids_.enableBox, hasModems_);
    EnableControls();
}

void CModemAlertDlg::LoadFromJob() {
    ResetItems(ids_.entryList);
    ClearEdits();
    FillFromJob();
}

bool CModemAlertDlg::OnCommand(int id) {
    // Up and down only reorder rows; the copy keeps its own order, because StoreToJob reads
    // entries in list order.
    if (id == ids_.add) OnAdd();
    else if (id == ids_.remove) ForgetEntry(DeleteSelectedRow(ids_.entryList));
    else if (id == ids_.up) MoveSelectedRow(ids_.entryList, -1);
    else if (id == ids_.down) MoveSelectedRow(ids_.entryList, 1);
    else return CAlertTabDlg::OnCommand(id);
    return true;
}

void CModemAlertDlg::AddEntryRow(const std::string& shown, const void* entry) {
    // Attaches the entry pointer to the row just added, at the index AddItemString returns.
    plat::SetRowData(*this, ids_.entryList, AddItemString(ids_.entryList, shown), entry);
}

bool CModemAlertDlg::IsListedOrFull(const std::string& shown) const {
    const int count = GetItemCount(ids_.entryList);
    // The text must match exactly, so two numbers that differ only in spacing both get listed.
    if (count >= static_cast<int>(CAlertJob::kMaxEntries)) return true;
    for (int i = 0; i < count; ++i)
        if (GetItemText(ids_.entryList, i) == shown) return true;
    return false;
}

std::vector<const void*> CModemAlertDlg::EntriesInListOrder() const {
    std::vector<const void*> entries;
    for (int i = 0; i < GetItemCount(ids_.entryList); ++i)
        if (const void* e = plat::GetRowData(*this, ids_.entryList, i)) entries.push_back(e);
    return entries;
}

std::string CModemAlertDlg::SelectedModem() const {
    const int sel = GetCurSel(ids_.modemList);
    return sel < 0 ? "" : GetItemText(ids_.modemList, sel);
}

void CModemAlertDlg::DDV_DialCharacters(plat::DataExchange& dx, const std::string& value) {
    // Checks only on a save that has not already failed; empty text passes, so callers must check
    // for required fields themselves.
    if (dx.failed() || !dx.saving() || value.empty() || plat::IsValidDialString(value)) return;
    // The message is filled with kMaxDialString as its one %d.
    dx.Fail(FormatChecked(plat::LoadResString(IDS_DIAL_CHARACTERS), {static_cast<int>(plat::kMaxDialString)},
                          "Dialling characters only, at most %d."));
}
