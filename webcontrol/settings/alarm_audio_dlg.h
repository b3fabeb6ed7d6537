#pragma once
// Which channel plays its sound in live mode, and which channels beep on their alarms.
#include <array>

#include "platform/ui/dialog.h"

namespace okarin {

class CViewerSession;

class CAlarmAudioDlg : public plat::Dialog {
public:
    static constexpr int kChannels = 16;
    // The alarm box of channel n; the ids of channels 8 to 15 come before those of 0 to 7.
    static constexpr std::array<int, kChannels> kAlarmBoxes = {299, 300, 301, 302, 303, 304, 305, 306,
                                                               289, 290, 291, 292, 293, 294, 295, 296};

    CAlarmAudioDlg(CViewerSession& session, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    void EnableControls();

    CViewerSession& session_;
    int audioOn_ = 0;
    int audioChannel_ = -1;
    int beepOn_ = 0;
    std::array<int, kChannels> alarm_{};
};

}  // namespace okarin
