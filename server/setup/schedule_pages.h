#pragma once
// The recording and alarm schedule pages of the recording and alarm sheet: one camera at a
// time, chosen in the camera list. A page edits a copy of the camera's schedule and commits
// it when another camera is chosen and on OK; Cancel commits nothing.
#include <cstdint>
#include <vector>

#include "server/setup/schedule_page_base.h"

class CCamera;
class CChannelBank;

class CCameraSchedulePage : public CSchedulePageBase {
public:
    using ScheduleOf = CScheduleTable& (*)(CCamera&);

    CCameraSchedulePage(uint32_t templateId, int addId, int removeId, ScheduleOf scheduleOf);

    // Handed over by the sheet before the page is shown.
    void SetChannelSet(CChannelBank* bank) { bank_ = bank; }
    CCamera* CurrentCamera() const { return camera_; }

    bool OnInitDialog() override;
    void OnSelChange(int id) override;
    void OnPaint(plat::Dc& dc) override;
    void OnOK() override;

private:
    void Commit();
    void TakeCamera(int index);

    ScheduleOf scheduleOf_;
    CChannelBank* bank_ = nullptr;
    CCamera* camera_ = nullptr;
    std::vector<uint8_t> frame_;
};

class CRecSchedulePage : public CCameraSchedulePage {
public:
    CRecSchedulePage();
};

class CAlrmSchedulePage : public CCameraSchedulePage {
public:
    CAlrmSchedulePage();
};
