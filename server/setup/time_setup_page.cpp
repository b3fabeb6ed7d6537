/*
 * Sets up the time page's controls and loads a locked copy of the camera's alarm schedule into the
 * base page's editor. Apply writes the edited entries and the hour table back under the same lock.
 */
#include "server/setup/time_setup_page.h"

#include "platform/base/systime.h"
#include "platform/ui/common_controls.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/setup/schedule_rows.h"
#include "server/setup/setup_helpers.h"

CTimeSetupPage::CTimeSetupPage()
    : CSchedulePageBase(IDD_TIME_SETUP_PAGE, {IDC_TIME_ADD_ENTRY, IDC_TIME_REMOVE_ENTRY, 0, false, false}) {}

bool CTimeSetupPage::OnInitDialog() {
    plat::SetSpinRange(*this, IDC_DAY_OF_MONTH_SPIN, 1, 31);
    SetButtonIcons();
    InsertEntryColumns(*this, IDC_ENTRY_LIST);
    if (camera_) Edit(CloneSchedule(*camera_, camera_->GetAlarmSchedule()));
    SetModeControls();
    plat::SYSTEMTIME now = plat::GetLocalTime();
    for (int id : {IDC_START_DATE, IDC_START_TIME, IDC_END_DATE, IDC_END_TIME}) plat::SetDateTime(*this, id, now);
    UpdateData(false);
    return true;
}

bool CTimeSetupPage::OnApply() {
    // Without a camera or an edited copy, apply changes nothing and still reports success.
    if (camera_ && EditedSchedule()) CommitSchedule(*camera_, camera_->GetAlarmSchedule(), *EditedSchedule(), Hours());
    return true;
}
