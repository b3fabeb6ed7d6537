/*
 * Shows one camera's picture levels and frame at a time. The levels are loaded from the profile
 * when a camera is shown and saved back when it is left and on OK.
 */
#include "server/setup/color_setup_page.h"

#include "platform/profile/profile.h"
#include "resources/ids/kova_server.h"
#include "server/display/dvr_system.h"
#include "server/setup/setup_helpers.h"

CColorSetupPage::CColorSetupPage() : plat::PropertyPage(IDD_COLOR_SETUP_PAGE) {}

bool CColorSetupPage::OnInitDialog() {
    if (system_) FillCameraList(*this, IDC_CAMERA_LIST, *system_);
    ShowChannel(0);
    return true;
}

void CColorSetupPage::ShowChannel(int channel) {
    channel_ = channel;
    RedrawPreview();
    // Without a profile, levels_ keeps the previous camera's levels, or the zero start.
    if (profile_) levels_ = LoadPictureLevels(*profile_, channel);
    ShowPictureLevels(*this, levels_, capture_, channel);
}

// The camera's newest frame: the values just sent to the card show in the pictures it takes
// from now on, not in the one the page took when the camera was chosen.
void CColorSetupPage::RedrawPreview() {
    if (system_)
        if (const CCamera* camera = system_->GetCamera(channel_)) frame_ = CopyCameraFrame(*camera);
    InvalidateRect(GetDlgItemRect(IDC_CAMERA_PICTURE));
}

bool CColorSetupPage::OnCommand(int id) {
    if (id == IDC_PICTURE_RESET) {
        // Reset sets all four levels to kPictureReset.
        levels_.fill(kPictureReset);
        ShowPictureLevels(*this, levels_, capture_, channel_);
        RedrawPreview();
        return true;
    }
    return plat::PropertyPage::OnCommand(id);
}

void CColorSetupPage::OnSelChange(int id) {
    if (id != IDC_CAMERA_LIST) {
        // Any other control goes to the slider handler, and the preview is redrawn only when that
        // handler returns true.
        if (OnPictureSlider(*this, id, levels_, capture_, channel_)) RedrawPreview();
        return;
    }
    const int sel = GetCurSel(IDC_CAMERA_LIST);
    if (sel < 0 || sel == channel_) return;
    // The old channel's levels are saved before ShowChannel replaces channel_ and levels_.
    if (profile_) SavePictureLevels(*profile_, channel_, levels_);
    ShowChannel(sel);
}

void CColorSetupPage::OnOK() {
    if (profile_) SavePictureLevels(*profile_, channel_, levels_);
}

void CColorSetupPage::OnPaint(plat::Dc& dc) { DrawFramePreview(dc, *this, IDC_CAMERA_PICTURE, frame_); }
