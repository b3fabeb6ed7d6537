/*
 * Shows cameraIndex as the camera list's selection when the dialog opens, and reads the selection
 * back into it on OK.
 */
#include "ptz_camera_dlg.h"

#include "resources/ids/okarin_settings.h"

namespace okarin {

CPtzCameraDlg::CPtzCameraDlg(plat::Wnd* parent) : plat::Dialog(IDD_PTZ_CAMERA, parent) {}

bool CPtzCameraDlg::OnInitDialog() {
    SetCurSel(IDC_PTZ_CAMERA_INDEX, cameraIndex);
    return true;
}

void CPtzCameraDlg::OnOK() {
    cameraIndex = GetCurSel(IDC_PTZ_CAMERA_INDEX);
    EndDialog(plat::IDOK);
}

}  // namespace okarin
