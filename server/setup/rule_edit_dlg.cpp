/*
 * Modal dialog that builds one motion rule from two lists: the regions in m_used and the remaining
 * regions of m_pRegions. Each row carries its MotionRegion pointer as row data. MoveEntry moves a
 * row from one list to the other and keeps m_used in step. Double-clicking an available region
 * opens its info dialog over the frame, and OK writes the chosen type into m_nType.
 */
#include "server/setup/rule_edit_dlg.h"

#include <algorithm>

#include "platform/ui/common_controls.h"
#include "resources/ids/kova_server.h"
#include "server/setup/region_edit_page.h"
#include "server/setup/setup_helpers.h"

namespace {
// The id is printed in decimal, so two regions with one id get the same text.
std::string Label(const MotionRegion& r) { return "NO." + std::to_string(r.id); }
}  // namespace

CRuleEditDlg::CRuleEditDlg(plat::Wnd* parent) : plat::Dialog(IDD_RULE_EDIT, parent) {}

bool CRuleEditDlg::OnInitDialog() {
    FillComboLines(*this, IDC_RULE_TYPE, IDS_RULE_TYPES);
    // An edited rule keeps its type unless the user picks another.
    SetCurSel(IDC_RULE_TYPE, m_nType == MotionRule::kOr ? 1 : 0);
    // Used regions are listed first, in m_used order.
    for (MotionRegion* r : m_used) plat::SetRowData(*this, IDC_RULE_USED, AddItemString(IDC_RULE_USED, Label(*r)), r);
    if (m_pRegions)
        for (const auto& r : *m_pRegions)
            // Regions are told apart by object: two regions may carry one number.
            if (std::find(m_used.begin(), m_used.end(), r.get()) == m_used.end())
                plat::SetRowData(*this, IDC_RULE_AVAILABLE, AddItemString(IDC_RULE_AVAILABLE, Label(*r)), r.get());
    return true;
}

bool CRuleEditDlg::OnCommand(int id) {
    if (id == IDC_RULE_USE) {
        MoveEntry(IDC_RULE_AVAILABLE, IDC_RULE_USED, true);
        return true;
    }
    if (id == IDC_RULE_UNUSE) {
        MoveEntry(IDC_RULE_USED, IDC_RULE_AVAILABLE, false);
        return true;
    }
    return plat::Dialog::OnCommand(id);
}

void CRuleEditDlg::MoveEntry(int from, int to, bool intoUsed) {
    const int sel = GetCurSel(from);
    // Nothing moves when RegionOfEntry gives no region for the selected row.
    MotionRegion* region = RegionOfEntry(*this, from, sel);
    if (!region) return;
    // The row is appended to the other list. m_used then gains the pointer, or loses every copy of
    // it, so it matches the used list.
    DeleteRow(from, sel);
    plat::SetRowData(*this, to, AddItemString(to, Label(*region)), region);
    if (intoUsed)
        m_used.push_back(region);
    else
        std::erase(m_used, region);
}

void CRuleEditDlg::OnDblClk(int id) {
    if (id != IDC_RULE_AVAILABLE) return;
    if (const MotionRegion* region = RegionOfEntry(*this, id, GetCurSel(id))) RunRegionInfo(this, *region, m_pFrame);
}

void CRuleEditDlg::OnOK() {
    // OK with no region ends as IDCANCEL, so the opener adds or changes no rule.
    if (m_used.empty()) {
        EndDialog(plat::IDCANCEL);
        return;
    }
    // The type is read only here, so Cancel leaves m_nType as the opener set it.
    m_nType = GetCurSel(IDC_RULE_TYPE) == 1 ? MotionRule::kOr : MotionRule::kAnd;
    EndDialog(plat::IDOK);
}
