/*
 * Camera schedule pages. One class edits whichever schedule scheduleOf_ picks from a camera; the
 * recording and alarm pages pass only their template, button ids and a function for the record or
 * alarm schedule. TakeCamera loads a camera's frame and a clone of its schedule into the base
 * editor. Commit writes the edited copy and the hour table back, and a selection change commits
 * the current camera before taking the next.
 */
#include "server/setup/schedule_pages.h"

#include "platform/ui/common_controls.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/schedule_rows.h"
#include "server/setup/setup_helpers.h"

CCameraSchedulePage::CCameraSchedulePage(uint32_t templateId, int addId, int removeId, ScheduleOf scheduleOf)
    : CSchedulePageBase(templateId, {addId, removeId, 1, true, true}), scheduleOf_(scheduleOf) {}

bool CCameraSchedulePage::OnInitDialog() {
    SetButtonIcons();
    if (bank_) FillCameraList(*this, IDC_CAMERA_LIST, *bank_);
    plat::SetSpinRange(*this, IDC_DAY_OF_MONTH_SPIN, 1, 31);
    InsertEntryColumns(*this, IDC_ENTRY_LIST);
    for (int id : {IDC_START_DATE, IDC_END_DATE}) plat::SetDateTimeFormat(*this, id, "yyyy/MM/dd");
    for (int id : {IDC_START_TIME, IDC_END_TIME}) plat::SetDateTimeFormat(*this, id, "HH:mm:ss");
    TakeCamera(0);
    SetModeControls();
    UpdateData(false);
    return true;
}

void CCameraSchedulePage::TakeCamera(int index) {
    camera_ = bank_ ? bank_->GetCamera(index) : nullptr;
    // With no camera at index, camera_ is null, so Commit writes nothing until a camera is taken.
    if (!camera_) return;
    frame_ = CopyCameraFrame(*camera_);
    Edit(CloneSchedule(*camera_, scheduleOf_(*camera_)));
    InvalidateRect(GetDlgItemRect(IDC_CAMERA_PICTURE));
}

void CCameraSchedulePage::Commit() {
    if (camera_ && EditedSchedule()) CommitSchedule(*camera_, scheduleOf_(*camera_), *EditedSchedule(), Hours());
}

void CCameraSchedulePage::OnSelChange(int id) {
    if (id != IDC_CAMERA_LIST) return;
    int index = GetCurSel(IDC_CAMERA_LIST);
    // With no selection, the current camera stays uncommitted and shown.
    if (index < 0) return;
    // The outgoing camera is committed before TakeCamera replaces the edited copy.
    Commit();
    TakeCamera(index);
    SetModeControls();
    UpdateData(false);
}

void CCameraSchedulePage::OnPaint(plat::Dc& dc) { DrawFramePreview(dc, *this, IDC_CAMERA_PICTURE, frame_); }

void CCameraSchedulePage::OnOK() { Commit(); }

CRecSchedulePage::CRecSchedulePage()
    : CCameraSchedulePage(IDD_REC_SCHEDULE_PAGE, IDC_REC_ADD_ENTRY, IDC_REC_REMOVE_ENTRY,
                          [](CCamera& c) -> CScheduleTable& { return c.GetRecordSchedule(); }) {}

CAlrmSchedulePage::CAlrmSchedulePage()
    : CCameraSchedulePage(IDD_ALARM_SCHEDULE_PAGE, IDC_ALARM_ADD_ENTRY, IDC_ALARM_REMOVE_ENTRY,
                          [](CCamera& c) -> CScheduleTable& { return c.GetAlarmSchedule(); }) {}
