/*
 * Copies the session's audio and beep settings and each channel's live alarm flag into members and
 * lets the user change them. On OK it writes them back and saves them. Controls are enabled from
 * the two master checkboxes.
 */
#include "alarm_audio_dlg.h"

#include "platform/ui/ddx.h"
#include "resources/ids/okarin_settings.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace okarin {

CAlarmAudioDlg::CAlarmAudioDlg(CViewerSession& session, plat::Wnd* parent)
    : plat::Dialog(IDD_ALARM_AUDIO, parent), session_(session) {}

bool CAlarmAudioDlg::OnInitDialog() {
    audioOn_ = session_.audioOn;
    audioChannel_ = session_.audioChannelIndex;
    beepOn_ = session_.alarmBeepOn;
    // The alarm flags come from each channel's live profile, not from the session.
    for (int i = 0; i < kChannels; ++i) alarm_[static_cast<size_t>(i)] = session_.GetChannel(i).live.Alarm;
    UpdateData(false);
    EnableControls();
    return true;
}

void CAlarmAudioDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_AUDIO_ON, audioOn_);
    plat::DDX_CBIndex(dx, IDC_AUDIO_CHANNEL, audioChannel_);
    plat::DDX_Check(dx, IDC_BEEP_ON, beepOn_);
    for (int i = 0; i < kChannels; ++i) plat::DDX_Check(dx, kAlarmBoxes[static_cast<size_t>(i)], alarm_[static_cast<size_t>(i)]);
}

void CAlarmAudioDlg::EnableControls() {
    EnableDlgItems(kAlarmBoxes, beepOn_ != 0);
    EnableDlgItems({IDC_BEEP_ALL_ON, IDC_BEEP_ALL_OFF}, beepOn_ != 0);
    EnableDlgItem(IDC_AUDIO_CHANNEL, audioOn_ != 0);
}

bool CAlarmAudioDlg::OnCommand(int id) {
    switch (id) {
    case IDC_BEEP_ON:
    case IDC_AUDIO_ON:
        // The controls are read first, so EnableControls sees the box just clicked.
        UpdateData(true);
        EnableControls();
        return true;
    case IDC_BEEP_ALL_ON:
    case IDC_BEEP_ALL_OFF:
        // Only the checkboxes change here; alarm_ takes them on the UpdateData of OnOK.
        for (int box : kAlarmBoxes) CheckDlgButton(box, id == IDC_BEEP_ALL_ON ? 1 : 0);
        return true;
    default:
        return plat::Dialog::OnCommand(id);
    }
}

void CAlarmAudioDlg::OnOK() {
    UpdateData(true);
    session_.audioOn = audioOn_;
    session_.audioChannelIndex = audioChannel_;
    session_.alarmBeepOn = beepOn_;
    // At most one channel plays its sound in live mode.
    for (int i = 0; i < kChannels; ++i) {
        CCameraChannel& channel = session_.GetChannel(i);
        // With audio on and channel 3 chosen, only channel 3 gets Audio 1; with no choice (-1),
        // none does.
        channel.live.Audio = audioOn_ != 0 && i == audioChannel_ ? 1 : 0;
        channel.live.Alarm = alarm_[static_cast<size_t>(i)];
        channel.SaveLiveProfile();
        channel.SelectProfile();
    }
    session_.SaveAudioSettings();
    EndDialog(plat::IDOK);
}

}  // namespace okarin
