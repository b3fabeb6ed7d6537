#pragma once
// What the pages that draw motion regions share: the region grid over the camera's picture,
// the sensitivity slider and its read-out, the duration of new regions, and the region list
// of an edited copy of a motion set, with adding, deleting and showing a region. The pages
// differ in their control ids, the duration range, whether a new region brings its own OR
// rule, and the number a region gets when all thirty are taken.
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/models/motion_rule_set.h"
#include "platform/ui/property_sheet.h"
#include "server/setup/region_grid_ctrl.h"

class CRegionEditPage : public plat::PropertyPage {
public:
    struct Traits {
        int gridId;
        int addId;
        int deleteId;
        int maxDuration;         // the duration field accepts 0..maxDuration
        int spinHigh;            // the duration spin steps 1..spinHigh
        bool ruleForEachRegion;  // a new region comes with an OR rule holding only it
        bool fullKeepsSetNumber;  // all thirty numbers taken: the set's own number, else the label count
    };

    CRegionEditPage(uint32_t templateId, const Traits& traits);
    ~CRegionEditPage() override;

    // For tests and the harness.
    const CMotionRuleSet* EditedMotion() const { return edited_.get(); }
    CRegionGridCtrl& Grid() { return grid_; }

    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnDblClk(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    // Subclasses the grid, puts the slider at 80 and sets the duration spin.
    void InitRegionControls();
    // Takes `set` as the edited set and `frame` as the grid's picture; fills the region list.
    void EditMotion(std::unique_ptr<CMotionRuleSet> set, std::vector<uint8_t> frame);
    CMotionRuleSet* Edited() { return edited_.get(); }
    const std::vector<uint8_t>& Frame() const { return frame_; }
    // The region list changed a rule (a region went with its rules).
    virtual void OnRulesChanged() {}

private:
    void OnAddRegion();
    void OnDeleteRegion();
    void ShowRegionInfo(int listId);
    void ShowSliderValue();

    Traits traits_;
    CRegionGridCtrl grid_;
    std::unique_ptr<CMotionRuleSet> edited_;
    std::vector<uint8_t> frame_;
    int duration_ = 0;
};

// "NO.%d" labels of `set`'s regions, in set order, into list `id` (the region as item data).
void FillRegionLabels(plat::Dialog& dialog, int id, const CMotionRuleSet& set);
// The region of entry `index` of list `id`; null when there is none.
MotionRegion* RegionOfEntry(const plat::Dialog& dialog, int id, int index);
// Opens the region information dialog for `region` over `frame`.
void RunRegionInfo(plat::Wnd* parent, const MotionRegion& region, const uint8_t* frame);
