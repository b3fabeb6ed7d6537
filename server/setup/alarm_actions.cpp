/*
 * Moves a camera's alarm settings between the camera and a setup page, and hosts the alarm action
 * dialogs in a tab control. CAlarmFields reads the camera in Load, shows the values through a data
 * exchange, checks them in DoDataExchange and writes them back in Store. CAlertTabs collects tabs
 * with Add, creates the child dialogs in Create, and shows the selected one in Show.
 */
#include "server/setup/alarm_actions.h"

#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/file_dialog.h"
#include "resources/ids/kova_server.h"
#include "server/channels/camera.h"
#include "server/channels/camera_settings_blob.h"

void CAlarmFields::Init() {
    plat::SetButtonIcon(page_, IDC_SOUND_BROWSE, IDI_BROWSE);
    plat::SetSpinRange(page_, intervalSpin_, CameraBlobValues::kMinAlarmInterval, CameraBlobValues::kMaxAlarmInterval);
}

void CAlarmFields::Load(const CCamera& camera) {
    interval = camera.GetAlarmInterval();
    display = camera.GetAlarmBorder() ? 1 : 0;
    sound = camera.GetAlarmSound() ? 1 : 0;
    // With the sound off the field is left blank, so the page shows no stale file.
    soundFile = sound ? camera.GetSoundFile() : std::string();
    plat::DataExchange dx(page_, false);
    DoDataExchange(dx);
    // Runs after the exchange has set the check box, since the enabling reads the box and not the
    // sound field.
    EnableSoundControls();
}

void CAlarmFields::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_ALARM_DISPLAY, display);
    plat::DDX_Text(dx, IDC_ALARM_INTERVAL, interval);
    // The camera keeps only 1..60 minutes; a typed value outside is refused here rather than
    // dropped without a word when it is stored.
    plat::DDV_MinMaxInt(dx, interval, CameraBlobValues::kMinAlarmInterval, CameraBlobValues::kMaxAlarmInterval);
    plat::DDX_Check(dx, IDC_ALARM_SOUND, sound);
    plat::DDX_Text(dx, IDC_SOUND_FILE, soundFile);
    plat::DDV_MaxChars(dx, soundFile, static_cast<int>(CameraBlobValues::kMaxText));
}

void CAlarmFields::Store(CCamera& camera) const {
    camera.SetAlarmBorder(display);
    camera.SetAlarmInterval(interval);
    camera.SetAlarmSound(sound);
    if (sound) camera.SetSoundFile(soundFile);
}

bool CAlarmFields::OnCommand(int id) {
    if (id == IDC_ALARM_SOUND) {
        // Read from the box right away, because the field is otherwise refreshed only by a data
        // exchange.
        sound = page_.IsDlgButtonChecked(IDC_ALARM_SOUND);
        EnableSoundControls();
        return true;
    }
    if (id != IDC_SOUND_BROWSE) return false;
    soundFile = page_.GetDlgItemText(IDC_SOUND_FILE);
    plat::FileDialogOptions options;
    options.save = false;
    options.filter = plat::LoadResString(IDS_SOUND_FILTER);
    // The chosen path goes into the edit control only; soundFile takes it at the next exchange.
    if (auto path = plat::RunFileDialog(&page_, options)) page_.SetDlgItemText(IDC_SOUND_FILE, *path);
    return true;
}

void CAlarmFields::EnableSoundControls() {
    page_.EnableDlgItems({IDC_SOUND_FILE, IDC_SOUND_BROWSE}, page_.IsDlgButtonChecked(IDC_ALARM_SOUND) != 0);
}

void CAlertTabs::Add(uint32_t titleId, plat::Dialog* child) { tabs_.push_back({titleId, child}); }

void CAlertTabs::Create() {
    for (size_t i = 0; i < tabs_.size(); ++i) {
        // Created at 0,0; Show moves each one into place.
        tabs_[i].child->CreateChild(&page_, {0, 0});
        plat::InsertTab(page_, tabId_, static_cast<int>(i), plat::LoadResString(tabs_[i].titleId));
    }
    plat::SetCurTab(page_, tabId_, 0);
    Show(0);
}

void CAlertTabs::Show(int index) {
    const plat::Rect area = plat::GetTabClientRect(page_, tabId_);
    for (int i = 0; i < Count(); ++i) {
        plat::Dialog* child = tabs_[static_cast<size_t>(i)].child;
        // Children whose window was never created are skipped.
        if (!child->IsWindow()) continue;
        if (i != index) {
            child->ShowWindow(plat::SW_HIDE);
            continue;
        }
        const plat::Rect r = child->GetWindowRect();
        // For example, a tab area at left 10 that is 400 wide and a child 300 wide give left = 10
        // + 50 = 60.
        const int left = area.left + (area.Width() - r.Width()) / 2;
        const int top = area.top + (area.Height() - r.Height()) / 2;
        child->MoveWindow({left, top, left + r.Width(), top + r.Height()});
        child->ShowWindow(plat::SW_SHOW);
    }
}

bool CAlertTabs::OnSelChange(int id) {
    if (id != tabId_) return false;
    Show(plat::GetCurTab(page_, tabId_));
    return true;
}
