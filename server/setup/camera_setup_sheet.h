#pragma once
// The setup sheet of one camera: its motion rules, its alarm actions and its alarm times.
// Each page writes into the camera on OK only.
#include <string>

#include "platform/ui/property_sheet.h"
#include "server/setup/camera_alarm_page.h"
#include "server/setup/rule_setup_page.h"
#include "server/setup/time_setup_page.h"

class CCamera;

class CCameraSetupSheet : public plat::PropertySheet {
public:
    CCameraSetupSheet(std::string caption, plat::Wnd* parent = nullptr, int startPage = 0);

    // Set by the opener before the run; without it the sheet does not open.
    CCamera* m_pCamera = nullptr;

    int OnCreate() override;

    CRuleSetupPage m_rulePage;
    CAlarmSetupPage m_alarmPage;
    CTimeSetupPage m_timePage;
};
