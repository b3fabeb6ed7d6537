/*
 * Edits the voice call entries through the modem entries base, adding a phone number field, a
 * message path field and a browse button. A message file is taken only when it reads and its
 * format is one a voice call can play. This check runs both when browsing and when adding.
 */
#include "server/setup/voice_dial_alarm_dlg.h"

#include "lib/alerts/alert_job.h"
#include "platform/audio/wave_clip.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/ddx.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"

CVoiceDialAlarmDlg::CVoiceDialAlarmDlg(plat::Wnd* parent)
    : CModemEntriesDlg(IDD_VOICE_DIAL_ALARM, parent,
                       {IDC_VOICE_ENABLE, IDC_VOICE_MODEM, IDC_VOICE_ENTRIES, IDC_VOICE_ADD, IDC_VOICE_DELETE,
                        IDC_VOICE_UP, IDC_VOICE_DOWN},
                       {IDC_VOICE_NUMBER, IDC_VOICE_CLIP, IDC_VOICE_BROWSE}) {}

CVoiceDialAlarmDlg::~CVoiceDialAlarmDlg() = default;

bool CVoiceDialAlarmDlg::OnInitDialog() {
    // The icon is set before the base initialises the rest of the dialog.
    plat::SetButtonIcon(*this, IDC_VOICE_BROWSE, IDI_BROWSE);
    return CModemAlertDlg::OnInitDialog();
}

bool CVoiceDialAlarmDlg::OnCommand(int id) {
    // Only the browse button is handled here; every other command goes to the base.
    if (id != IDC_VOICE_BROWSE) return CModemAlertDlg::OnCommand(id);
    OnBrowse();
    return true;
}

void CVoiceDialAlarmDlg::DoDataExchange(plat::DataExchange& dx) {
    CModemAlertDlg::DoDataExchange(dx);
    plat::DDX_Text(dx, IDC_VOICE_NUMBER, number_);
    // The number is validated right after it is read.
    DDV_DialCharacters(dx, number_);
    plat::DDX_Text(dx, IDC_VOICE_CLIP, clipPath_);
    // The job keeps texts of this length at most.
    plat::DDV_MaxChars(dx, clipPath_, static_cast<int>(CAlertJob::kMaxText));
}

void CVoiceDialAlarmDlg::OnAdd() {
    // An entry is added only when the exchange succeeds, both fields are filled and the number is
    // neither listed nor over the limit. The clip is checked last, so its message box appears only
    // for an entry that could otherwise be added.
    if (!UpdateData(true) || number_.empty() || clipPath_.empty() || IsListedOrFull(number_)) return;
    if (!AcceptClip(clipPath_)) return;
    AddEntry({number_, clipPath_});
}

void CVoiceDialAlarmDlg::OnBrowse() {
    plat::FileDialogOptions options;
    options.save = false;
    options.filter = plat::LoadResString(IDS_SOUND_FILTER);
    options.overwritePrompt = false;
    const auto path = plat::RunFileDialog(this, options);
    // A refused file leaves the field as it was.
    if (path && AcceptClip(*path)) SetDlgItemText(IDC_VOICE_CLIP, *path);
}

bool CVoiceDialAlarmDlg::AcceptClip(const std::string& path) {
    WaveClip clip;
    // Both a failed read and a format outside IsVoiceCallFormat lead to the same refusal message.
    if (clip.Read(path) && IsVoiceCallFormat(clip.fileFormat)) return true;
    plat::MessageBoxById(this, IDS_CLIP_REFUSED, IDS_CLIP_REFUSED_CAPTION, plat::MB_OK | plat::MB_ICONERROR);
    return false;
}

// The members and the edit controls are both cleared, so the fields and the next exchange agree.
void CVoiceDialAlarmDlg::ClearEdits() {
    number_.clear();
    clipPath_.clear();
    for (int id : {IDC_VOICE_NUMBER, IDC_VOICE_CLIP}) SetDlgItemText(id, "");
}
