#pragma once
// The recording and alarm sheet: recording page, recording schedule, motion alarm page and
// alarm schedule. Its pages commit a camera when another camera is chosen; Cancel puts every
// camera back as it was when the sheet opened.
#include <string>

#include "platform/ui/property_sheet.h"
#include "server/setup/camera_snapshot.h"
#include "server/setup/motion_alarm_page.h"
#include "server/setup/rec_setup_page.h"
#include "server/setup/schedule_pages.h"

class CChannelBank;

class CRecAlarmSetUp : public plat::PropertySheet {
public:
    CRecAlarmSetUp(std::string caption, plat::Wnd* parent = nullptr, int startPage = 0);

    // Set by the opener before the run.
    void SetChannelSet(CChannelBank* bank) { bank_ = bank; }
    // IDOK or IDCANCEL; after Cancel the cameras are as they were when the sheet opened.
    int DoModal();

    // Writes "Program configurate" to "Control.log", hands the pages the channel set and
    // copies the cameras for Cancel.
    int OnCreate() override;

    CRecSetupPage m_recPage;
    CRecSchedulePage m_recSchedulePage;
    CAlrmSetUpPage m_alarmPage;
    CAlrmSchedulePage m_alarmSchedulePage;

private:
    CChannelBank* bank_ = nullptr;
    CCameraSnapshot snapshot_;
};
