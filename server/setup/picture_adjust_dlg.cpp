/*
 * Runs the picture dialog for one channel using the shared picture level helpers. When it opens,
 * the levels are loaded from the profile and pushed to the controls and the capture card. Slider
 * moves go straight to the card; OK saves, and Cancel reloads the saved levels and pushes them
 * again before closing.
 */
#include "server/setup/picture_adjust_dlg.h"

#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "resources/ids/kova_server.h"

CPictureAdjustDlg::CPictureAdjustDlg(plat::Wnd* parent) : plat::Dialog(IDD_PICTURE_ADJUST, parent) {}

bool CPictureAdjustDlg::OnInitDialog() {
    SetWindowText(plat::LoadResString(IDS_PICTURE_CAPTION) + " -- " + m_strCameraName);
    if (profile_) levels_ = LoadPictureLevels(*profile_, m_nChannel);
    ShowPictureLevels(*this, levels_, capture_, m_nChannel);
    return true;
}

bool CPictureAdjustDlg::OnCommand(int id) {
    if (id == IDC_PICTURE_RESET) {
        // Reset shows the reset level on all four values and applies it to the card, but nothing
        // is saved until OK.
        levels_.fill(kPictureReset);
        ShowPictureLevels(*this, levels_, capture_, m_nChannel);
        return true;
    }
    return plat::Dialog::OnCommand(id);
}

void CPictureAdjustDlg::OnSelChange(int id) { OnPictureSlider(*this, id, levels_, capture_, m_nChannel); }

void CPictureAdjustDlg::OnOK() {
    if (profile_) SavePictureLevels(*profile_, m_nChannel, levels_);
    EndDialog(plat::IDOK);
}

void CPictureAdjustDlg::OnCancel() {
    if (profile_) {
        levels_ = LoadPictureLevels(*profile_, m_nChannel);
        ShowPictureLevels(*this, levels_, capture_, m_nChannel);
    }
    EndDialog(plat::IDCANCEL);
}
