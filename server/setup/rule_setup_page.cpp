/*
 * Property page for a camera's motion rules, built on CRegionEditPage, whose Edited() and Frame()
 * give the rule set being edited and the camera frame. OnInitDialog clones the live set into the
 * editor. FillRules lists each rule with its MotionRule pointer as row data, and add, edit and
 * delete change both the list and Edited()->Rules(). OnApply commits the copy to the camera and,
 * while the sheet stays open, restarts from a fresh clone. OnRulesChanged drops the rows whose
 * rule has left the set.
 */
#include "server/setup/rule_setup_page.h"

#include <algorithm>
#include <cstdio>

#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/setup/rule_edit_dlg.h"
#include "server/setup/setup_helpers.h"

namespace {
constexpr int kRuleDurationMax = 100;
constexpr int kRuleSpinHigh = 30;
}  // namespace

CRuleSetupPage::CRuleSetupPage()
    : CRegionEditPage(IDD_RULE_PAGE, {IDC_RULE_GRID, IDC_RULE_ADD_REGION, IDC_RULE_DELETE_REGION, kRuleDurationMax,
                                      kRuleSpinHigh, false, true}) {}

std::string CRuleSetupPage::RuleText(const MotionRule& rule, bool labelled) {
    // Region ids print in hex, separated by commas, with a space after the last. An AND rule over
    // ids 10 and 3 gives "Type:AND    Used ID:A,3 "; the labelled form gives "NO.A,NO.3 ".
    std::string text = std::string("Type:") + (rule.type == MotionRule::kAnd ? "AND" : "OR") + "    Used ID:";
    for (size_t i = 0; i < rule.regions.size(); ++i) {
        // 32 bytes hold "NO.", eight hex digits, the separator and the terminator, and snprintf
        // truncates rather than overruns.
        char part[32];
        std::snprintf(part, sizeof part, labelled ? "NO.%X%c" : "%X%c", static_cast<unsigned>(rule.regions[i]->id),
                      i + 1 < rule.regions.size() ? ',' : ' ');
        text += part;
    }
    return text;
}

bool CRuleSetupPage::OnInitDialog() {
    plat::SetButtonIcon(*this, IDC_RULE_ADD_REGION, IDI_ADD);
    plat::SetButtonIcon(*this, IDC_RULE_DELETE_REGION, IDI_REMOVE);
    plat::SetButtonIcon(*this, IDC_RULE_ADD, IDI_ADD);
    plat::SetButtonIcon(*this, IDC_RULE_DELETE, IDI_REMOVE);
    plat::SetButtonIcon(*this, IDC_RULE_EDIT, IDI_EDIT);
    InitRegionControls();
    // Editing starts only when both camera and live set are present; otherwise FillRules leaves
    // the list empty.
    if (camera_ && live_) EditMotion(CloneMotion(*camera_, *live_), CopyCameraFrame(*camera_));
    FillRules();
    SetDlgItemInt(IDC_DURATION_EDIT, 0);
    return true;
}

void CRuleSetupPage::FillRules() {
    ResetItems(IDC_RULE_LIST);
    if (!Edited()) return;
    for (const auto& rule : Edited()->Rules())
        plat::SetRowData(*this, IDC_RULE_LIST, AddItemString(IDC_RULE_LIST, RuleText(*rule, false)), rule.get());
}

void CRuleSetupPage::OnRulesChanged() {
    // Rules that went with a deleted region leave the list; the others keep their texts.
    if (!Edited()) return;
    const auto& rules = Edited()->Rules();
    // Rows are walked from the end, so deleting one does not shift the indexes still to visit.
    for (int i = GetItemCount(IDC_RULE_LIST) - 1; i >= 0; --i) {
        const void* data = plat::GetRowData(*this, IDC_RULE_LIST, i);
        if (std::none_of(rules.begin(), rules.end(), [&](const auto& r) { return r.get() == data; }))
            DeleteRow(IDC_RULE_LIST, i);
    }
}

bool CRuleSetupPage::OnCommand(int id) {
    switch (id) {
        case IDC_RULE_ADD: OnAddRule(); return true;
        case IDC_RULE_EDIT: OnEditRule(); return true;
        case IDC_RULE_DELETE: OnDeleteRule(); return true;
        default: return CRegionEditPage::OnCommand(id);
    }
}

MotionRule* CRuleSetupPage::SelectedRule() const {
    const int sel = GetCurSel(IDC_RULE_LIST);
    if (sel < 0) return nullptr;
    // The row data is the MotionRule pointer stored when the row was added.
    return static_cast<MotionRule*>(const_cast<void*>(plat::GetRowData(*this, IDC_RULE_LIST, sel)));
}

void CRuleSetupPage::OnAddRule() {
    if (!Edited()) return;
    CRuleEditDlg dlg(this);
    // An empty frame is passed as null.
    dlg.m_pFrame = Frame().empty() ? nullptr : Frame().data();
    dlg.m_pRegions = &Edited()->Regions();
    if (dlg.DoModal() != plat::IDOK) return;
    auto rule = std::make_unique<MotionRule>();
    rule->type = dlg.m_nType;
    rule->regions = dlg.m_used;
    MotionRule* added = rule.get();
    // The pointer is taken before the move, so the row refers to the rule the set now holds. Rows
    // added here use the labelled text, while FillRules and edits use the plain text.
    Edited()->Rules().push_back(std::move(rule));
    plat::SetRowData(*this, IDC_RULE_LIST, AddItemString(IDC_RULE_LIST, RuleText(*added, true)), added);
}

void CRuleSetupPage::OnEditRule() {
    MotionRule* rule = SelectedRule();
    if (!rule || !Edited()) return;
    CRuleEditDlg dlg(this);
    dlg.m_pFrame = Frame().empty() ? nullptr : Frame().data();
    dlg.m_pRegions = &Edited()->Regions();
    dlg.m_nType = rule->type;
    dlg.m_used = rule->regions;
    if (dlg.DoModal() != plat::IDOK) return;
    // The rule is changed in place, so its pointer stays the same. Its row is then removed, added
    // again with the new text and selected.
    rule->regions = dlg.m_used;
    rule->type = dlg.m_nType;
    DeleteRow(IDC_RULE_LIST, GetCurSel(IDC_RULE_LIST));
    const int row = AddItemString(IDC_RULE_LIST, RuleText(*rule, false));
    plat::SetRowData(*this, IDC_RULE_LIST, row, rule);
    SetCurSel(IDC_RULE_LIST, row);
}

void CRuleSetupPage::OnDeleteRule() {
    MotionRule* rule = SelectedRule();
    if (!rule || !Edited()) return;
    // The row goes first, while the rule still exists; erase_if then destroys the rule.
    DeleteRow(IDC_RULE_LIST, GetCurSel(IDC_RULE_LIST));
    std::erase_if(Edited()->Rules(), [&](const auto& r) { return r.get() == rule; });
}

bool CRuleSetupPage::OnApply() {
    // Without a camera, a live set or a copy there is nothing to write, and Apply passes.
    if (!camera_ || !live_ || !Edited()) return true;
    if (!UpdateData(true)) return false;
    CommitMotion(*camera_, *live_, *Edited());
    // After Apply the page goes on with a fresh copy of what it wrote.
    if (!GetSheet()->IsEnded()) {
        // Frame() is copied into a new vector, which goes to EditMotion with a fresh clone of the
        // live set.
        EditMotion(CloneMotion(*camera_, *live_), std::vector<uint8_t>(Frame()));
        FillRules();
    }
    return true;
}
