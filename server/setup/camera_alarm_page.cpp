/*
 * Builds the alarm page from its fields and six tabs, and hands each tab its part of the camera
 * when the dialog opens. It checks the values when the page is left. On Apply it writes the fields
 * and the tabs into the camera while holding the camera's settings lock.
 */
#include "server/setup/camera_alarm_page.h"

#include <mutex>

#include "platform/ui/common_controls.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"

CAlarmSetupPage::CAlarmSetupPage()
    : plat::PropertyPage(IDD_CAMERA_ALARM_PAGE),
      fields_(*this, IDC_ALARM_INTERVAL_SPIN),
      tabs_(*this, IDC_CAMERA_ALERT_TABS) {
    // One line a tab, in tab order.
    tabs_.Add(IDS_TAB_STORAGE, &storage_);
    tabs_.Add(IDS_TAB_PAGER, &pager_);
    tabs_.Add(IDS_TAB_VOICE_DIAL, &voiceDial_);
    tabs_.Add(IDS_TAB_NOTICE, &notice_);
    tabs_.Add(IDS_TAB_VOICE_CLIP, &voiceClip_);
    tabs_.Add(IDS_TAB_MAIL, &mail_);
}

CAlarmSetupPage::~CAlarmSetupPage() = default;

// The jobs are set before tabs_.Create, because a tab reads its job when it is created; the voice
// clip tab gets none here.
bool CAlarmSetupPage::OnInitDialog() {
    if (camera_) {
        storage_.SetRecorder(&camera_->GetRecorder());
        pager_.SetJob(&camera_->GetPagerJob());
        voiceDial_.SetJob(&camera_->GetVoiceCallJob());
        notice_.SetJob(&camera_->GetAlarmNotifyJob());
        mail_.SetJob(&camera_->GetMailJob());
    }
    tabs_.Create();
    fields_.Init();
    if (camera_) fields_.Load(*camera_);
    return true;
}

bool CAlarmSetupPage::OnCommand(int id) {
    if (fields_.OnCommand(id)) return true;
    return plat::PropertyPage::OnCommand(id);
}

void CAlarmSetupPage::OnSelChange(int id) { tabs_.OnSelChange(id); }

bool CAlarmSetupPage::OnKillActive() {
    if (!camera_) return true;
    // UpdateData(true) takes and checks the page's own fields first; the storage tab is checked
    // only when they pass.
    if (!UpdateData(true)) return false;
    if (storage_.TakeFields()) return true;
    // Storage was the first tab added, so tab 0 is the storage tab that holds the bad value.
    plat::SetCurTab(*this, IDC_CAMERA_ALERT_TABS, 0);
    tabs_.Show(0);
    return false;
}

bool CAlarmSetupPage::OnApply() {
    if (!camera_) return true;
    if (!OnKillActive()) return false;
    std::lock_guard<std::recursive_mutex> hold(camera_->SettingsLock());
    fields_.Store(*camera_);
    notice_.StoreToJob();
    pager_.StoreToJob();
    voiceDial_.StoreToJob();
    storage_.StoreToRecorder();
    mail_.StoreToJob();
    return true;
}
