/*
 * Property page that renames the cameras of a CDvrSystem one channel at a time. ShowCamera loads
 * the channel's name, colour and a frame copy into members and controls. StoreCamera checks the
 * edited name and writes name and colour back. Changing the list selection stores the current
 * camera first and moves on only if that succeeds. OnKillActive checks the name without writing
 * it, and OnOK stores it.
 */
#include "server/setup/rename_page.h"

#include "platform/draw/dc.h"
#include "platform/ui/ddx.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/display/dvr_system.h"
#include "server/setup/caption_colour.h"
#include "server/setup/setup_helpers.h"

CRenamePage::CRenamePage() : plat::PropertyPage(IDD_RENAME_PAGE) {}

bool CRenamePage::OnInitDialog() {
    if (system_) FillCameraList(*this, IDC_CAMERA_LIST, *system_);
    ShowCamera(0);
    return true;
}

void CRenamePage::ShowCamera(int channel) {
    channel_ = channel;
    // When no camera is found, the members keep their previous values.
    const CCamera* camera = system_ ? system_->GetCamera(channel) : nullptr;
    if (camera) {
        newName_ = camera->GetName();
        colour_ = camera->GetColor();
        frame_ = CopyCameraFrame(*camera);
    }
    // The label shows the name the camera has now, and UpdateData(false) then puts the same text
    // in the edit box.
    SetDlgItemText(IDC_RENAME_OLD, newName_);
    UpdateData(false);
    Invalidate();
}

void CRenamePage::DoDataExchange(plat::DataExchange& dx) { plat::DDX_Text(dx, IDC_RENAME_NEW, newName_); }

bool CRenamePage::StoreCamera() {
    CCamera* camera = system_ ? system_->GetCamera(channel_) : nullptr;
    // A failed data exchange or a missing camera leaves the camera unchanged and returns false.
    if (!camera || !UpdateData(true)) return false;
    if (!IsAcceptableCameraName(newName_, camera->GetName(), OtherCameraNames(*system_, channel_))) {
        plat::MessageBoxById(this, IDS_CAMERA_NAME_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
        // The selection is moved back to the camera being stored, so the list agrees with the
        // fields still shown.
        SetCurSel(IDC_CAMERA_LIST, channel_);
        GotoDlgCtrl(IDC_RENAME_NEW);
        return false;
    }
    camera->SetName(newName_);
    camera->SetColor(colour_);
    // The list shows the name the camera has now.
    if (GetItemText(IDC_CAMERA_LIST, channel_) != newName_) {
        // Refilling the list loses the selection, so it is read first and put back afterwards.
        const int sel = GetCurSel(IDC_CAMERA_LIST);
        FillCameraList(*this, IDC_CAMERA_LIST, *system_);
        SetCurSel(IDC_CAMERA_LIST, sel);
    }
    return true;
}

void CRenamePage::OnCameraChanged() {
    // The new selection is read before StoreCamera, because a refusal moves the selection back to
    // channel_.
    const int sel = GetCurSel(IDC_CAMERA_LIST);
    if (!StoreCamera()) return;
    if (sel >= 0) SetCurSel(IDC_CAMERA_LIST, sel);
    // With no selection, the current channel is shown again.
    ShowCamera(sel >= 0 ? sel : channel_);
}

bool CRenamePage::OnCommand(int id) {
    if (id == IDC_RENAME_COLOUR) {
        if (ChooseCaptionColour(colour_)) Invalidate();
        return true;
    }
    return plat::PropertyPage::OnCommand(id);
}

void CRenamePage::OnSelChange(int id) {
    if (id == IDC_CAMERA_LIST) OnCameraChanged();
}

bool CRenamePage::OnKillActive() {
    // A refused name keeps the page, before any page of the sheet commits.
    CCamera* camera = system_ ? system_->GetCamera(channel_) : nullptr;
    // With no camera the page may be left (true); with a camera, a failed exchange keeps the page
    // (false).
    if (!camera || !UpdateData(true)) return camera == nullptr;
    if (IsAcceptableCameraName(newName_, camera->GetName(), OtherCameraNames(*system_, channel_))) return true;
    plat::MessageBoxById(this, IDS_CAMERA_NAME_REFUSED, IDS_APP_TITLE, plat::MB_OK | plat::MB_ICONERROR);
    GotoDlgCtrl(IDC_RENAME_NEW);
    return false;
}

void CRenamePage::OnOK() { StoreCamera(); }

void CRenamePage::OnPaint(plat::Dc& dc) {
    DrawFramePreview(dc, *this, IDC_CAMERA_PICTURE, frame_);
    DrawColourSample(dc, {400, 170}, {470, 170}, colour_);
}
