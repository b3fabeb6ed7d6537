#pragma once
// Composes one motion rule: its type (AND, OR) and the regions it holds, chosen from the
// regions of the edited set. OK with no region acts as Cancel.
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/models/motion_rule_set.h"
#include "platform/ui/dialog.h"

class CRuleEditDlg : public plat::Dialog {
public:
    explicit CRuleEditDlg(plat::Wnd* parent = nullptr);

    // Set by the opener; the frame and the regions must outlive the run.
    const uint8_t* m_pFrame = nullptr;
    const std::vector<std::unique_ptr<MotionRegion>>* m_pRegions = nullptr;
    // In: the rule's type and regions when a rule is edited. Out after IDOK.
    int m_nType = MotionRule::kAnd;
    std::vector<MotionRegion*> m_used;

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnDblClk(int id) override;
    void OnOK() override;

private:
    void MoveEntry(int from, int to, bool intoUsed);
};
