/*
 * Implements the playback dialog on top of the session's command link. OnInitDialog copies the
 * remembered choices from the link, asks the server for its catalogue and starts a poll timer.
 * OnTimer checks the link until the reply is complete, bad or overdue, filling the list only when
 * it is complete. OnOK checks the chosen entry, stores the choices back on the link, sends the
 * entry's command byte and the step letter, and switches the channels' modes.
 */
#include "playback_dlg.h"

#include "lib/protocol/command_protocol.h"
#include "platform/ui/message_box.h"
#include "resources/ids/okarin_playback_book.h"
#include "webcontrol/viewer/session/viewer_log.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace okarin {

using namespace okarin_ids;

CPlaybackDlg::CPlaybackDlg(CViewerSession& session, plat::Wnd* parent)
    : plat::Dialog(IDD_PLAYBACK, parent), session_(session) {}

int CPlaybackDlg::EntryByte(int index) {
    if (index < 0) return -1;
    // A negative index never reaches the encoder; for other indexes, the result of Encode is
    // returned as is.
    return command_protocol::Encode({command_protocol::Action::Play, index});
}

bool CPlaybackDlg::OnInitDialog() {
    plat::Dialog::OnInitDialog();
    CommandLink& commands = session_.commands();
    playbackOn_ = commands.playbackOn;
    playbackChannel_ = commands.playbackChannel;
    stepMode_ = commands.stepMode;
    recordingIndex_ = commands.recordingIndex;

    // The list comes while the dialog is open; the loop goes on meanwhile.
    commands.StartCatalogue();
    listAsked_ = plat::TickCount();
    waitingForList_ = true;
    // listAsked_ starts the kListWaitMs clock, and polling every kListPollMs keeps the dialog
    // answering while the reply arrives.
    SetTimer(kListTimer, kListPollMs);

    EnableChoices(playbackOn_ != 0);
    CheckDlgButton(IDC_PLAYBACK_ON, playbackOn_ ? 1 : 0);
    SetCurSel(IDC_PLAYBACK_CHANNEL, playbackChannel_);
    SetCurSel(IDC_PLAYBACK_STEP, stepMode_);
    // The list is still empty here; FillList selects recordingIndex_ again once the names have
    // come.
    SetCurSel(IDC_PLAYBACK_LIST, recordingIndex_);
    // The step is not the user's to choose here: it keeps its remembered value.
    ShowDlgItem(IDC_PLAYBACK_STEP, false);
    return true;
}

void CPlaybackDlg::EnableChoices(bool on) {
    EnableDlgItems({IDC_PLAYBACK_CHANNEL, IDC_PLAYBACK_STEP, IDC_PLAYBACK_LIST}, on);
}

bool CPlaybackDlg::OnCommand(int id) {
    if (id == IDC_PLAYBACK_ON) {
        EnableChoices(IsDlgButtonChecked(IDC_PLAYBACK_ON) != 0);
        return true;
    }
    return plat::Dialog::OnCommand(id);
}

void CPlaybackDlg::OnTimer(uint32_t id) {
    if (id != kListTimer) return;
    CommandLink& commands = session_.commands();
    if (commands.IsReplyComplete()) {
        KillTimer(kListTimer);
        waitingForList_ = false;
        FillList();
    } else if (commands.IsReplyBad() || plat::TicksSince(plat::TickCount(), listAsked_) > kListWaitMs) {
        // The list stays empty; the user can still cancel or turn playback off.
        KillTimer(kListTimer);
        waitingForList_ = false;
        ViewerLog("No recording list came from the server");
    }
}

void CPlaybackDlg::FillList() {
    ResetItems(IDC_PLAYBACK_LIST);
    for (const std::string& name : session_.commands().ReplyNames()) AddItemString(IDC_PLAYBACK_LIST, name);
    SetCurSel(IDC_PLAYBACK_LIST, recordingIndex_);
}

void CPlaybackDlg::OnOK() {
    const int on = IsDlgButtonChecked(IDC_PLAYBACK_ON) ? 1 : 0;
    const int channel = GetCurSel(IDC_PLAYBACK_CHANNEL);
    const int entry = GetCurSel(IDC_PLAYBACK_LIST);
    const int byte = EntryByte(entry);
    // A byte past the 40 entries is another command to the server (65 reverses playback):
    // nothing is sent for it, and the user chooses again.
    if (on && byte < 0) {
        plat::MessageBoxById(this, entry < 0 ? IDS_PLAYBACK_NONE_CHOSEN : IDS_PLAYBACK_BEYOND_LIST, 0,
                             plat::MB_OK | plat::MB_ICONWARNING);
        return;
    }
    // Stopped here so that no poll fills the list after the choices are stored.
    KillTimer(kListTimer);
    CommandLink& commands = session_.commands();
    commands.playbackOn = on;
    commands.playbackChannel = channel;
    // The step box is hidden but still holds the value set in OnInitDialog, so the remembered step
    // is written back unchanged.
    commands.stepMode = GetCurSel(IDC_PLAYBACK_STEP);
    commands.recordingIndex = entry;

    if (byte >= 0) {
        const char b = static_cast<char>(byte);
        commands.SendText(std::string(1, b));
    }
    // The step letter is sent even when no entry byte went out.
    commands.SendStepLetter();

    // A channel of -1 (nothing selected) fails this. With playback on, no channel then matches, so
    // every channel goes live.
    const bool validChannel = channel >= 0 && channel < CViewerSession::kChannels;
    if (on) {
        for (int ch = 0; ch < CViewerSession::kChannels; ++ch) {
            CCameraChannel& c = session_.GetChannel(ch);
            if (ch == channel) {
                c.mode = CCameraChannel::kPlayback;
                c.playback.CameraName = GetItemText(IDC_PLAYBACK_LIST, entry);
            } else {
                c.mode = CCameraChannel::kLive;
            }
            c.SelectProfile();
        }
    } else if (validChannel) {
        CCameraChannel& c = session_.GetChannel(channel);
        c.mode = CCameraChannel::kLive;
        c.SelectProfile();
    }
    EndDialog(plat::IDOK);
}

}  // namespace okarin
