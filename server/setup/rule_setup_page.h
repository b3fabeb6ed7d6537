#pragma once
// The rule page of the camera setup sheet: the regions of the camera's alarm motion detector
// and the AND/OR rules over them, edited on a copy that OK alone writes into the camera.
#include <string>

#include "server/setup/region_edit_page.h"

class CCamera;

class CRuleSetupPage : public CRegionEditPage {
public:
    CRuleSetupPage();

    // Handed over by the sheet before the page is shown.
    void SetCamera(CCamera* camera) { camera_ = camera; }
    void SetMotion(CMotionRuleSet* live) { live_ = live; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    bool OnApply() override;

    // The rule list's text for `rule`; `labelled` writes each region as "NO.<hex>".
    static std::string RuleText(const MotionRule& rule, bool labelled);

protected:
    void OnRulesChanged() override;

private:
    void FillRules();
    void OnAddRule();
    void OnEditRule();
    void OnDeleteRule();
    MotionRule* SelectedRule() const;

    CCamera* camera_ = nullptr;
    CMotionRuleSet* live_ = nullptr;
};
