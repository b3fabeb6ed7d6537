#pragma once
// The camera time page of the per-camera sheet: the camera's alarm schedule, edited as a copy
// from the moment the page is first shown and committed only when the sheet is closed with OK.
#include "server/setup/schedule_page_base.h"

class CCamera;

class CTimeSetupPage : public CSchedulePageBase {
public:
    CTimeSetupPage();

    // Handed over by the sheet before the page is shown.
    void SetCamera(CCamera* camera) { camera_ = camera; }

    bool OnInitDialog() override;
    bool OnApply() override;

private:
    CCamera* camera_ = nullptr;
};
