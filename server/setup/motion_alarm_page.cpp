#include "server/setup/motion_alarm_page.h"

#include <mutex>

#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/setup_helpers.h"

CAlrmSetUpPage::CAlrmSetUpPage()
    : CRegionEditPage(IDD_ALARM_MOTION_PAGE, {IDC_CAMERA_PICTURE, IDC_MOTION_ADD_REGION, IDC_MOTION_DELETE_REGION,
                                              CMotionRuleSet::kMaxDuration, CMotionRuleSet::kMaxDuration, true, false}),
      fields_(*this, IDC_MOTION_INTERVAL_SPIN),
      tabs_(*this, IDC_MOTION_ALERT_TABS) {
    // One line a tab, in tab order.
    tabs_.Add(IDS_TAB_NOTICE, &notice_);
    tabs_.Add(IDS_TAB_MAIL, &mail_);
}

CAlrmSetUpPage::~CAlrmSetUpPage() = default;

bool CAlrmSetUpPage::OnInitDialog() {
    plat::SetButtonIcon(*this, IDC_MOTION_ADD_REGION, IDI_ADD);
    plat::SetButtonIcon(*this, IDC_MOTION_DELETE_REGION, IDI_REMOVE);
    InitRegionControls();
    fields_.Init();
    if (bank_) FillCameraList(*this, IDC_CAMERA_LIST, *bank_);
    camera_ = bank_ ? bank_->GetCamera(0) : nullptr;
    if (camera_) {
        notice_.SetJob(&camera_->GetAlarmNotifyJob());
        mail_.SetJob(&camera_->GetMailJob());
    }
    tabs_.Create();
    TakeCamera(0);
    return true;
}

void CAlrmSetUpPage::TakeCamera(int index) {
    CCamera* camera = bank_ ? bank_->GetCamera(index) : nullptr;
    if (!camera) return;
    const bool switching = camera != camera_;
    camera_ = camera;
    cameraIndex_ = index;
    EditMotion(CloneMotion(*camera_, camera_->GetAlarmMotion()), CopyCameraFrame(*camera_));
    fields_.Load(*camera_);
    plat::DataExchange dx(*this, false);
    CRegionEditPage::DoDataExchange(dx);
    if (switching || !notice_.IsWindow()) {
        notice_.SetJob(&camera_->GetAlarmNotifyJob());
        mail_.SetJob(&camera_->GetMailJob());
    }
    if (notice_.IsWindow()) notice_.LoadFromJob();
    if (mail_.IsWindow()) mail_.LoadFromJob();
}

void CAlrmSetUpPage::DoDataExchange(plat::DataExchange& dx) {
    CRegionEditPage::DoDataExchange(dx);
    if (!dx.failed()) fields_.DoDataExchange(dx);
}

bool CAlrmSetUpPage::OnCommand(int id) {
    if (fields_.OnCommand(id)) return true;
    return CRegionEditPage::OnCommand(id);
}

void CAlrmSetUpPage::OnSelChange(int id) {
    if (tabs_.OnSelChange(id)) return;
    if (id != IDC_CAMERA_LIST) return CRegionEditPage::OnSelChange(id);
    const int index = GetCurSel(IDC_CAMERA_LIST);
    if (index < 0 || index == cameraIndex_) return;
    if (!StoreCamera()) {
        SetCurSel(IDC_CAMERA_LIST, cameraIndex_);
        return;
    }
    TakeCamera(index);
}

bool CAlrmSetUpPage::StoreCamera() {
    if (!camera_ || !Edited()) return true;
    if (!UpdateData(true)) return false;
    std::lock_guard<std::recursive_mutex> hold(camera_->SettingsLock());
    CommitMotion(*camera_, camera_->GetAlarmMotion(), *Edited());
    fields_.Store(*camera_);
    notice_.StoreToJob();
    mail_.StoreToJob();
    return true;
}

void CAlrmSetUpPage::OnOK() {
    if (StoreCamera() && !GetSheet()->IsEnded()) TakeCamera(cameraIndex_);
}
