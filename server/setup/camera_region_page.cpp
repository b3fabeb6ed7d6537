/*
 * Keeps one current camera and its index. The edited page is committed into that camera, under its
 * settings lock, before another camera is chosen and on OK.
 */
#include "server/setup/camera_region_page.h"

#include <mutex>

#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/channel_bank.h"

bool CCameraRegionPage::SelectCamera(int index) {
    CCamera* camera = bank_ ? bank_->GetCamera(index) : nullptr;
    if (!camera) return false;
    camera_ = camera;
    cameraIndex_ = index;
    LoadCamera(*camera);
    return true;
}

void CCameraRegionPage::OnSelChange(int id) {
    if (id != IDC_CAMERA_LIST) return CRegionEditPage::OnSelChange(id);
    const int index = GetCurSel(IDC_CAMERA_LIST);
    // No selection, or a click on the camera already shown, changes nothing.
    if (index < 0 || index == cameraIndex_) return;
    if (!StoreCamera()) {
        // The range message was shown: stay on the camera whose value needs mending.
        SetCurSel(IDC_CAMERA_LIST, cameraIndex_);
        return;
    }
    SelectCamera(index);
}

bool CCameraRegionPage::StoreCamera() {
    // With no camera or no edit there is nothing to write, and a switch goes ahead.
    if (!camera_ || !Edited()) return true;
    if (!UpdateData(true)) return false;
    std::lock_guard<std::recursive_mutex> hold(camera_->SettingsLock());
    CommitCamera(*camera_);
    return true;
}

void CCameraRegionPage::OnOK() {
    // Reloading the same index gives the page a fresh copy of what it just wrote, unless the sheet
    // has already ended.
    if (StoreCamera() && !GetSheet()->IsEnded()) SelectCamera(cameraIndex_);
}
