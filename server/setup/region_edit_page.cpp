/*
 * Keeps an edited copy of a motion set and lists its regions as "NO.n" rows. Adding turns the
 * grid's selected cells, the duration field and the slider into a new region, deleting removes a
 * region together with its rules, and a double click on the list shows a region's details.
 * EditMotion must run first; until then adding and deleting do nothing.
 */
#include "server/setup/region_edit_page.h"

#include <cstdio>
#include <strings.h>

#include "lib/models/region_numbers.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/setup/region_info_dlg.h"

namespace {

constexpr int kInitialSlider = 80;

std::string Label(int number) { return "NO." + std::to_string(number); }

// Numbers of the labels in the list, read back from their text as the user sees them.
std::vector<int> LabelNumbers(const plat::Dialog& dialog, int id) {
    // Example: rows "NO.3" and "no.12" give 3 and 12; a row of just "NO." or with no number after
    // it is skipped.
    std::vector<int> used;
    for (int i = 0; i < dialog.GetItemCount(id); ++i) {
        const std::string text = dialog.GetItemText(id, i);
        int n = 0;
        if (text.size() > 3 && strncasecmp(text.c_str(), "NO.", 3) == 0 && std::sscanf(text.c_str() + 3, "%d", &n) == 1)
            used.push_back(n);
    }
    return used;
}

}  // namespace

void FillRegionLabels(plat::Dialog& dialog, int id, const CMotionRuleSet& set) {
    dialog.ResetItems(id);
    // Each row's data is the region's pointer into `set`, so the rows are only valid while `set`
    // lives.
    for (const auto& r : set.Regions()) plat::SetRowData(dialog, id, dialog.AddItemString(id, Label(r->id)), r.get());
}

MotionRegion* RegionOfEntry(const plat::Dialog& dialog, int id, int index) {
    if (index < 0 || index >= dialog.GetItemCount(id)) return nullptr;
    // The pointer was stored non-const by FillRegionLabels and OnAddRegion.
    return static_cast<MotionRegion*>(const_cast<void*>(plat::GetRowData(dialog, id, index)));
}

void RunRegionInfo(plat::Wnd* parent, const MotionRegion& region, const uint8_t* frame) {
    CRegionInfoDlg dlg(parent);
    SetRegionInfo(dlg, region, frame);
    dlg.DoModal();
}

CRegionEditPage::CRegionEditPage(uint32_t templateId, const Traits& traits)
    : plat::PropertyPage(templateId), traits_(traits) {}

CRegionEditPage::~CRegionEditPage() = default;

void CRegionEditPage::InitRegionControls() {
    grid_.SubclassDlgItem(*this, traits_.gridId);
    SetRange(IDC_SENSITIVITY_SLIDER, 0, MotionRegion::kMaxSensitivity);
    SetPos(IDC_SENSITIVITY_SLIDER, kInitialSlider);
    ShowSliderValue();
    // The spin steps 1..spinHigh while DoDataExchange accepts 0..maxDuration; the two are separate
    // traits.
    plat::SetSpinRange(*this, IDC_DURATION_SPIN, 1, traits_.spinHigh);
}

void CRegionEditPage::EditMotion(std::unique_ptr<CMotionRuleSet> set, std::vector<uint8_t> frame) {
    // The grid shows the new frame before the old one goes.
    std::swap(frame_, frame);
    grid_.SetFrame(frame_.empty() ? nullptr : frame_.data());
    grid_.ClearSelection();
    edited_ = std::move(set);
    // Refilling the list right after the move points the row data into the new set instead of the
    // one just released.
    if (edited_) FillRegionLabels(*this, IDC_REGION_LIST, *edited_);
    else ResetItems(IDC_REGION_LIST);
}

void CRegionEditPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_DURATION_EDIT, duration_);
    plat::DDV_MinMaxInt(dx, duration_, 0, traits_.maxDuration);
}

bool CRegionEditPage::OnCommand(int id) {
    if (id == traits_.addId) {
        OnAddRegion();
        return true;
    }
    if (id == traits_.deleteId) {
        OnDeleteRegion();
        return true;
    }
    return plat::PropertyPage::OnCommand(id);
}

void CRegionEditPage::OnSelChange(int id) {
    if (id == IDC_SENSITIVITY_SLIDER) ShowSliderValue();
}

void CRegionEditPage::OnDblClk(int id) {
    if (id == IDC_REGION_LIST) ShowRegionInfo(id);
}

void CRegionEditPage::ShowSliderValue() { SetDlgItemInt(IDC_SENSITIVITY_VALUE, GetPos(IDC_SENSITIVITY_SLIDER)); }

void CRegionEditPage::OnAddRegion() {
    // UpdateData(true) runs the duration check; a value out of range or an empty selection adds
    // nothing.
    if (!edited_ || !UpdateData(true) || grid_.GetSelectedCells().empty()) return;
    // Sensitivity is stored as 100 minus the slider: the initial slider of 80 gives 20.
    MotionRegion* region = edited_->AddRegion(duration_, 100 - GetPos(IDC_SENSITIVITY_SLIDER), grid_.GetSelectedCells());
    // A null region from AddRegion leaves the selection and the list untouched.
    if (!region) return;
    if (traits_.ruleForEachRegion) {
        auto rule = std::make_unique<MotionRule>();
        rule->type = MotionRule::kOr;
        rule->regions.push_back(region);
        edited_->Rules().push_back(std::move(rule));
    }
    grid_.ClearSelection();
    const std::vector<int> used = LabelNumbers(*this, IDC_REGION_LIST);
    // Numbers come from the labels on screen, not from the set; the second argument is what
    // fullKeepsSetNumber chooses between, the set's own number or the label count.
    region->id = LowestFreeRegionNumber(used, traits_.fullKeepsSetNumber ? region->id : static_cast<int>(used.size()));
    plat::SetRowData(*this, IDC_REGION_LIST, AddItemString(IDC_REGION_LIST, Label(region->id)), region);
    // OnRulesChanged runs only when a rule was added with the region.
    if (traits_.ruleForEachRegion) OnRulesChanged();
}

void CRegionEditPage::OnDeleteRegion() {
    const int index = GetCurSel(IDC_REGION_LIST);
    MotionRegion* region = RegionOfEntry(*this, IDC_REGION_LIST, index);
    if (!edited_ || !region) return;
    // The region leaves every rule that holds it, so no rule can go on naming a region that
    // is gone, whichever screen made the rule.
    if (DeleteRegionAndRules(*edited_, region) < 0) return;
    // The row goes only after the set has let go of the region.
    DeleteRow(IDC_REGION_LIST, index);
    OnRulesChanged();
}

void CRegionEditPage::ShowRegionInfo(int listId) {
    const MotionRegion* region = RegionOfEntry(*this, listId, GetCurSel(listId));
    if (region) RunRegionInfo(this, *region, frame_.empty() ? nullptr : frame_.data());
}
