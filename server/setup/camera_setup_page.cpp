/*
 * Reads the live display's cycling and the enabled cameras into the page when it opens, and keeps
 * a preview of the selected camera's frame. On OK it writes the cycling, the dwell and each
 * channel's on state back to the system. The video standard does not wait for OK: it is stored in
 * the profile and applied to the devices as soon as it is picked.
 */
#include "server/setup/camera_setup_page.h"

#include "platform/profile/profile.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "resources/ids/kova_server.h"
#include "server/capture/video_standard_names.h"
#include "server/channels/channel_count.h"
#include "server/display/dvr_system.h"
#include "server/display/live_display.h"
#include "server/setup/capture_controls.h"
#include "server/setup/checked_format.h"
#include "server/setup/setup_helpers.h"
#include "server/setup/string_choice_dlg.h"

CCameraSetupPage::CCameraSetupPage() : plat::PropertyPage(IDD_CAMERA_SETUP_PAGE) {}

bool CCameraSetupPage::OnInitDialog() {
    plat::SetSpinRange(*this, IDC_CAM_DWELL_SPIN, kMinSpin, kMaxDwell);
    if (system_) {
        CLiveDisplay& display = system_->GetLiveDisplay();
        autoCycle_ = display.GetAutoCycle() ? 1 : 0;
        // The display's interval is taken only while cycling; otherwise the dwell stays at
        // kDefaultDwell (5).
        if (autoCycle_) dwell_ = display.GetAutoCycleInterval();
        // Each channel line is ticked when its camera exists and is enabled.
        FillChannelCheckList(*this, IDC_CAMERA_LIST, *system_, [this](int ch) {
            const CCamera* camera = system_->GetCamera(ch);
            return camera && camera->IsEnabled();
        });
    }
    CheckRadioButton(IDC_CAM_CYCLE_ON, IDC_CAM_CYCLE_OFF, autoCycle_ ? IDC_CAM_CYCLE_ON : IDC_CAM_CYCLE_OFF);
    // The language string must take exactly one number; otherwise the fixed "%d cameras" is used,
    // so 16 channels would show "16 cameras".
    SetDlgItemText(IDC_CHANNEL_COUNT, FormatChecked(plat::LoadResString(IDS_CHANNEL_COUNT), {g_nChannels}, "%d cameras"));
    // Pushes dwell_ into the edit box; the dwell controls are then enabled only while cycling.
    UpdateData(false);
    EnableDlgItems({IDC_CAM_DWELL, IDC_CAM_DWELL_SPIN}, autoCycle_ != 0);
    UpdatePreview();
    return true;
}

void CCameraSetupPage::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Text(dx, IDC_CAM_DWELL, dwell_);
    plat::DDV_MinMaxInt(dx, dwell_, 0, kMaxDwell);
}

bool CCameraSetupPage::OnCommand(int id) {
    switch (id) {
        case IDC_CAM_CYCLE_ON:
        case IDC_CAM_CYCLE_OFF:
            autoCycle_ = IsDlgButtonChecked(IDC_CAM_CYCLE_ON) ? 1 : 0;
            EnableDlgItems({IDC_CAM_DWELL, IDC_CAM_DWELL_SPIN}, autoCycle_ != 0);
            return true;
        case IDC_CAM_TICK_ALL: SetAllChecks(*this, IDC_CAMERA_LIST, true); return true;
        case IDC_CAM_CLEAR_ALL: SetAllChecks(*this, IDC_CAMERA_LIST, false); return true;
        case IDC_CAM_STANDARD: ChooseVideoStandard(); return true;
        default: return plat::PropertyPage::OnCommand(id);
    }
}

void CCameraSetupPage::OnSelChange(int id) {
    if (id == IDC_CAMERA_LIST) UpdatePreview();
}

void CCameraSetupPage::UpdatePreview() {
    const int line = GetCurSel(IDC_CAMERA_LIST);
    // The list line is mapped to its channel. With no selection or no camera, the old frame stays
    // and the picture is only invalidated.
    const CCamera* camera = system_ && line >= 0 ? system_->GetCamera(ChannelOfLine(line)) : nullptr;
    if (camera) frame_ = CopyCameraFrame(*camera);
    InvalidateRect(GetDlgItemRect(IDC_CAMERA_PICTURE));
}

void CCameraSetupPage::OnPaint(plat::Dc& dc) { DrawFramePreview(dc, *this, IDC_CAMERA_PICTURE, frame_); }

void CCameraSetupPage::ChooseVideoStandard() {
    long current = 0;
    std::vector<std::string> names;
    // Without an open device there is no decoder to ask: nothing to choose from.
    if (!capture_ || !capture_->GetStandards(current, names)) return;
    CStringChoiceDlg dlg(this);
    dlg.m_entries = names;
    VideoStandardName(current, dlg.m_strChoice);
    if (dlg.DoModal() != plat::IDOK) return;
    const long bit = VideoStandardFromName(dlg.m_strChoice.c_str());
    // The profile entry is written before ApplyStandard reopens the devices.
    if (profile_) profile_->WriteInt("", "Signal", static_cast<int>(bit));
    capture_->ApplyStandard(bit);
}

void CCameraSetupPage::OnOK() {
    if (!system_ || !UpdateData(true)) return;
    CLiveDisplay& display = system_->GetLiveDisplay();
    // Only a change from cycling to not cycling calls AssignChannels(0).
    if (display.GetAutoCycle() && !autoCycle_) display.AssignChannels(0);
    display.SetAutoCycle(autoCycle_);
    // With cycling off, the stored interval is kDefaultDwell rather than the edited value.
    display.SetAutoCycleInterval(autoCycle_ ? dwell_ : kDefaultDwell);
    for (int line = 0; line < ChannelListLines(); ++line) {
        const int channel = ChannelOfLine(line);
        // One tick sets both the channel's enabled state and its shown state.
        const int on = plat::IsItemChecked(*this, IDC_CAMERA_LIST, line) ? 1 : 0;
        system_->EnableChannel(channel, on);
        system_->SetChannelShown(channel, on);
    }
}
