#pragma once
// Plays one of the server's recordings in one channel: asks the server for its recording
// list on the command connection, lets the user pick a recording and the channel that shows
// it, tells the server which recording to play and at which step, and switches the channels'
// modes. The choices are kept by the command connection, so the dialog opens with them.
#include <cstdint>
#include <string>

#include "platform/base/tick.h"
#include "platform/ui/dialog.h"

namespace okarin {

class CViewerSession;

class CPlaybackDlg : public plat::Dialog {
public:
    // The list's reply is looked for this often, and given up after kListWaitMs.
    static constexpr uint32_t kListTimer = 1;
    static constexpr uint32_t kListPollMs = 100;
    static constexpr uint32_t kListWaitMs = 10000;

    CPlaybackDlg(CViewerSession& session, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnTimer(uint32_t id) override;
    void OnOK() override;

    // The command byte that plays catalogue entry `index`; -1 when the server has no
    // command for it (no entry chosen, or one past the 40 it can be asked for).
    static int EntryByte(int index);
    // Until the server's list has come or been given up (for tests).
    bool WaitingForList() const { return waitingForList_; }

private:
    void EnableChoices(bool on);
    void FillList();

    CViewerSession& session_;
    int playbackOn_ = 0;
    int playbackChannel_ = 0;
    int stepMode_ = 0;
    int recordingIndex_ = 0;
    plat::Tick listAsked_ = 0;
    bool waitingForList_ = false;
};

}  // namespace okarin
