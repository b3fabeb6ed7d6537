#include "server/setup/voice_clip_dlg.h"

#include <cstdio>
#include <vector>

#include "platform/audio/play_sound.h"
#include "platform/audio/wave_clip.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/setup/checked_format.h"

namespace {

// Images of the button strip, 16 pixels wide, pure red left out.
constexpr int kImageWidth = 16;
constexpr uint32_t kTransparent = 0xFF0000;
constexpr int kPlayImage = 0, kStopImage = 1, kRecordImage = 2, kSaveImage = 3;

}  // namespace

CVoiceClipDlg::CVoiceClipDlg(plat::Wnd* parent) : plat::Dialog(IDD_VOICE_CLIP, parent) {}

CVoiceClipDlg::~CVoiceClipDlg() = default;

bool CVoiceClipDlg::OnInitDialog() {
    const std::pair<int, int> images[] = {
        {IDC_CLIP_PLAY, kPlayImage}, {IDC_CLIP_STOP, kStopImage}, {IDC_CLIP_RECORD, kRecordImage}, {IDC_CLIP_SAVE, kSaveImage}};
    for (const auto& [id, image] : images)
        plat::SetButtonStripImage(*this, id, IDB_CLIP_BUTTONS, image, kImageWidth, kTransparent);
    std::vector<std::string> devices;
    hasDevices_ = CWaveRecorder::EnumDevices(devices) != 0;
    for (const std::string& name : devices) AddItemString(IDC_CLIP_DEVICE, name);
    if (hasDevices_) SetCurSel(IDC_CLIP_DEVICE, 0);
    // Without a sound input nothing can be recorded.
    EnableDlgItem(IDC_CLIP_DEVICE, hasDevices_);
    SetControls();
    return true;
}

bool CVoiceClipDlg::OnCommand(int id) {
    switch (id) {
        case IDC_CLIP_RECORD: OnRecord(); return true;
        case IDC_CLIP_STOP: OnStop(); return true;
        case IDC_CLIP_PLAY: OnPlay(); return true;
        case IDC_CLIP_SAVE: OnSave(); return true;
        default: return plat::Dialog::OnCommand(id);
    }
}

void CVoiceClipDlg::OnDestroy() {
    // The recording thread must not outlive the window that shows its state.
    recorder_.Stop();
    recording_ = false;
    plat::Dialog::OnDestroy();
}

void CVoiceClipDlg::OnRecord() {
    const int device = GetCurSel(IDC_CLIP_DEVICE);
    if (recording_ || device < 0) return;
    recording_ = recorder_.Start(device, SoundFormat()) == 1;
    SetControls();
    if (recording_) SetDlgItemText(IDC_CLIP_LENGTH, plat::LoadResString(IDS_CLIP_RECORDING));
}

void CVoiceClipDlg::OnStop() {
    recorder_.Stop();
    recording_ = false;
    SetControls();
}

void CVoiceClipDlg::OnPlay() {
    const uint8_t* data = nullptr;
    const uint32_t bytes = recording_ ? 0 : recorder_.GetData(&data);
    if (bytes == 0) return;
    // Played from memory in the background: no file in a shared folder, and the window
    // answers while the message plays.
    plat::PlaySoundSamples(SoundFormat(), std::vector<uint8_t>(data, data + bytes));
}

void CVoiceClipDlg::OnSave() {
    const uint8_t* data = nullptr;
    const uint32_t bytes = recording_ ? 0 : recorder_.GetData(&data);
    if (bytes == 0) return;
    plat::FileDialogOptions options;
    options.save = true;
    options.defaultExt = "WAV";
    options.filter = "Wave Files (*.wav)|*.wav||";
    options.hideReadOnly = true;
    options.overwritePrompt = true;
    const auto path = plat::RunFileDialog(this, options);
    if (!path) return;
    // The clip is written beside the chosen file and renamed over it once complete: a
    // failed write leaves whatever file was there, and the user is told.
    if (WaveClip::Write(*path, SoundFormat(), data, bytes)) return;
    plat::MessageBox(this, FormatChecked(plat::LoadResString(IDS_CLIP_SAVE_FAILED), {*path}, "%s was not saved."),
                     plat::LoadResString(IDS_CLIP_REFUSED_CAPTION), plat::MB_OK | plat::MB_ICONERROR);
}

void CVoiceClipDlg::SetControls() {
    const uint32_t bytes = recording_ ? 0 : recorder_.GetData();
    EnableDlgItem(IDC_CLIP_PLAY, bytes != 0);
    EnableDlgItem(IDC_CLIP_SAVE, bytes != 0);
    EnableDlgItem(IDC_CLIP_STOP, recording_);
    EnableDlgItem(IDC_CLIP_RECORD, !recording_ && hasDevices_);
    char length[32] = "Not Record";
    if (bytes != 0) std::snprintf(length, sizeof length, "%d Second", static_cast<int>(bytes / SoundFormat().avgBytesPerSec));
    SetDlgItemText(IDC_CLIP_LENGTH, length);
}
