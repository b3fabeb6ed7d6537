#include "server/setup/rec_setup_page.h"

#include <mutex>

#include "lib/models/region_numbers.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/setup_helpers.h"

CRecSetupPage::CRecSetupPage()
    : CRegionEditPage(IDD_REC_SETUP_PAGE, {IDC_CAMERA_PICTURE, IDC_REC_ADD_REGION, IDC_REC_DELETE_REGION,
                                           CMotionRuleSet::kMaxDuration, CMotionRuleSet::kMaxDuration, true, false}),
      storage_(*this, {IDC_PAGE_ADD_FOLDER, IDC_PAGE_DELETE_FOLDER, IDC_PAGE_FOLDER_UP, IDC_PAGE_FOLDER_DOWN}) {}

bool CRecSetupPage::OnInitDialog() {
    InitRegionControls();
    storage_.Init();
    if (bank_) FillCameraList(*this, IDC_CAMERA_LIST, *bank_);
    TakeCamera(0);
    return true;
}

void CRecSetupPage::TakeCamera(int index) {
    camera_ = bank_ ? bank_->GetCamera(index) : nullptr;
    if (!camera_) return;
    cameraIndex_ = index;
    EditMotion(CloneMotion(*camera_, camera_->GetRecordMotion()), CopyCameraFrame(*camera_));
    storage_.Load(camera_->GetRecorder().GetSettings());
    plat::DataExchange dx(*this, false);
    CRegionEditPage::DoDataExchange(dx);
}

void CRecSetupPage::DoDataExchange(plat::DataExchange& dx) {
    CRegionEditPage::DoDataExchange(dx);
    if (!dx.failed()) storage_.DoDataExchange(dx);
}

bool CRecSetupPage::OnCommand(int id) {
    if (storage_.OnCommand(id)) return true;
    return CRegionEditPage::OnCommand(id);
}

void CRecSetupPage::OnSelChange(int id) {
    if (id != IDC_CAMERA_LIST) return CRegionEditPage::OnSelChange(id);
    const int index = GetCurSel(IDC_CAMERA_LIST);
    if (index < 0 || index == cameraIndex_) return;
    if (!StoreCamera()) {
        // The range message was shown: stay on the camera whose value needs mending.
        SetCurSel(IDC_CAMERA_LIST, cameraIndex_);
        return;
    }
    TakeCamera(index);
}

bool CRecSetupPage::StoreCamera() {
    if (!camera_ || !Edited()) return true;
    if (!UpdateData(true)) return false;
    const RecorderSettings settings = storage_.ToSettings();
    {
        std::lock_guard<std::recursive_mutex> hold(camera_->SettingsLock());
        CMotionRuleSet& live = camera_->GetRecordMotion();
        CommitMotion(*camera_, live, *Edited());
        camera_->GetRecorder().SetSettings(settings);
        // Recording on motion with no rule or no region would never record: the whole
        // picture becomes the region.
        if (settings.enabled && !settings.continuous && LacksRuleOrRegion(live)) AddWholePictureRegion(live);
    }
    ResetItems(IDC_FOLDER_LIST);
    return true;
}

void CRecSetupPage::OnOK() {
    // After Apply the page goes on with a fresh copy of what it committed.
    if (StoreCamera() && !GetSheet()->IsEnded()) TakeCamera(cameraIndex_);
}
