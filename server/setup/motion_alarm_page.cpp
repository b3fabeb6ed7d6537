/*
 * Edits, camera by camera, the alarm motion regions, the alarm fields and the alert tabs.
 * LoadCamera works on a clone of the camera's alarm motion, points each job tab at that camera's
 * jobs, and reloads every tab whose window exists. CommitCamera writes back the edited motion, the
 * fields and then each tab's job. OnInitDialog sets the first camera's jobs before tabs_.Create,
 * because the tabs read their jobs when they are created.
 */
#include "server/setup/motion_alarm_page.h"

#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/setup_helpers.h"

CAlrmSetUpPage::CAlrmSetUpPage()
    : CCameraRegionPage(IDD_ALARM_MOTION_PAGE, {IDC_CAMERA_PICTURE, IDC_MOTION_ADD_REGION, IDC_MOTION_DELETE_REGION,
                                                CMotionRuleSet::kMaxDuration, CMotionRuleSet::kMaxDuration, true, false}),
      fields_(*this, IDC_MOTION_INTERVAL_SPIN),
      tabs_(*this, IDC_MOTION_ALERT_TABS) {
    // One line a tab, in tab order.
    tabs_.Add(IDS_TAB_PAGER, &pager_);
    tabs_.Add(IDS_TAB_VOICE_DIAL, &voiceDial_);
    tabs_.Add(IDS_TAB_NOTICE, &notice_);
    // The voice clip tab takes no job, so LoadCamera and CommitCamera leave it out.
    tabs_.Add(IDS_TAB_VOICE_CLIP, &voiceClip_);
    tabs_.Add(IDS_TAB_MAIL, &mail_);
}

CAlrmSetUpPage::~CAlrmSetUpPage() = default;

bool CAlrmSetUpPage::OnInitDialog() {
    plat::SetButtonIcon(*this, IDC_MOTION_ADD_REGION, IDI_ADD);
    plat::SetButtonIcon(*this, IDC_MOTION_DELETE_REGION, IDI_REMOVE);
    InitRegionControls();
    fields_.Init();
    // Without a bank no camera list is filled, and the tabs are created with no jobs set.
    if (Bank()) FillCameraList(*this, IDC_CAMERA_LIST, *Bank());
    // The tabs load their jobs when they are made.
    if (CCamera* first = Bank() ? Bank()->GetCamera(0) : nullptr) {
        pager_.SetJob(&first->GetPagerJob());
        voiceDial_.SetJob(&first->GetVoiceCallJob());
        notice_.SetJob(&first->GetAlarmNotifyJob());
        mail_.SetJob(&first->GetMailJob());
    }
    tabs_.Create();
    SelectCamera(0);
    return true;
}

void CAlrmSetUpPage::LoadCamera(CCamera& camera) {
    EditMotion(CloneMotion(camera, camera.GetAlarmMotion()), CopyCameraFrame(camera));
    fields_.Load(camera);
    plat::DataExchange dx(*this, false);
    CRegionEditPage::DoDataExchange(dx);
    pager_.SetJob(&camera.GetPagerJob());
    voiceDial_.SetJob(&camera.GetVoiceCallJob());
    notice_.SetJob(&camera.GetAlarmNotifyJob());
    mail_.SetJob(&camera.GetMailJob());
    // A tab not yet created only gets its job here; it loads that job when it is made.
    if (pager_.IsWindow()) pager_.LoadFromJob();
    if (voiceDial_.IsWindow()) voiceDial_.LoadFromJob();
    if (notice_.IsWindow()) notice_.LoadFromJob();
    if (mail_.IsWindow()) mail_.LoadFromJob();
}

void CAlrmSetUpPage::DoDataExchange(plat::DataExchange& dx) {
    CRegionEditPage::DoDataExchange(dx);
    // The fields are exchanged only if the region part passed, so the first failure stops the
    // exchange.
    if (!dx.failed()) fields_.DoDataExchange(dx);
}

bool CAlrmSetUpPage::OnCommand(int id) {
    if (fields_.OnCommand(id)) return true;
    return CRegionEditPage::OnCommand(id);
}

void CAlrmSetUpPage::OnSelChange(int id) {
    if (!tabs_.OnSelChange(id)) CCameraRegionPage::OnSelChange(id);
}

void CAlrmSetUpPage::CommitCamera(CCamera& camera) {
    CommitMotion(camera, camera.GetAlarmMotion(), *Edited());
    fields_.Store(camera);
    notice_.StoreToJob();
    pager_.StoreToJob();
    voiceDial_.StoreToJob();
    mail_.StoreToJob();
}
