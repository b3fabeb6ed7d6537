/*
 * Edits one camera at a time on a clone of its recording motion set and a copy of its frame, with
 * the storage fields in storage_; CommitCamera writes both back into the camera.
 */
#include "server/setup/rec_setup_page.h"

#include "lib/models/region_numbers.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"
#include "server/setup/setup_helpers.h"

// Traits: picture grid, add and delete buttons, duration and spin both up to kMaxDuration, an OR
// rule with each new region, and the label count as number when all are taken.
CRecSetupPage::CRecSetupPage()
    : CCameraRegionPage(IDD_REC_SETUP_PAGE, {IDC_CAMERA_PICTURE, IDC_REC_ADD_REGION, IDC_REC_DELETE_REGION,
                                             CMotionRuleSet::kMaxDuration, CMotionRuleSet::kMaxDuration, true, false}),
      storage_(*this, {IDC_PAGE_ADD_FOLDER, IDC_PAGE_DELETE_FOLDER, IDC_PAGE_FOLDER_UP, IDC_PAGE_FOLDER_DOWN}) {}

bool CRecSetupPage::OnInitDialog() {
    InitRegionControls();
    storage_.Init();
    if (Bank()) FillCameraList(*this, IDC_CAMERA_LIST, *Bank());
    SelectCamera(0);
    return true;
}

void CRecSetupPage::LoadCamera(CCamera& camera) {
    EditMotion(CloneMotion(camera, camera.GetRecordMotion()), CopyCameraFrame(camera));
    storage_.Load(camera.GetRecorder().GetSettings());
    // Only the duration field is shown here; storage_.Load has already shown its own fields.
    plat::DataExchange dx(*this, false);
    CRegionEditPage::DoDataExchange(dx);
}

void CRecSetupPage::DoDataExchange(plat::DataExchange& dx) {
    CRegionEditPage::DoDataExchange(dx);
    // The storage fields are not exchanged once the duration has failed.
    if (!dx.failed()) storage_.DoDataExchange(dx);
}

bool CRecSetupPage::OnCommand(int id) {
    if (storage_.OnCommand(id)) return true;
    return CRegionEditPage::OnCommand(id);
}

void CRecSetupPage::CommitCamera(CCamera& camera) {
    const RecorderSettings settings = storage_.ToSettings();
    CMotionRuleSet& live = camera.GetRecordMotion();
    CommitMotion(camera, live, *Edited());
    camera.GetRecorder().SetSettings(settings);
    // Recording on motion with no rule or no region would never record: the whole picture
    // becomes the region.
    if (settings.enabled && !settings.continuous && LacksRuleOrRegion(live)) AddWholePictureRegion(live);
    // The folder list is emptied only after ToSettings has read it.
    ResetItems(IDC_FOLDER_LIST);
}
