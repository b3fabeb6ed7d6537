#pragma once
// Local AVI recording: on or off, the folder, and which channels record. OK restarts the
// recording of every channel that records, so its next picture starts a file in the folder
// now chosen.
#include <array>
#include <functional>
#include <string>

#include "platform/ui/dialog.h"

namespace okarin {

class CCameraChannel;
class CViewerSession;

class CRecordSetupDlg : public plat::Dialog {
public:
    static constexpr int kChannels = 16;
    // The record box of channel n; the ids of channels 5 to 15 run downwards.
    static constexpr std::array<int, kChannels> kRecordBoxes = {309, 310, 311, 312, 313, 324, 323, 322,
                                                                321, 320, 319, 318, 317, 316, 315, 314};
    // Ends the channel's AVI file.
    using StopRecording = std::function<void(CCameraChannel&)>;

    CRecordSetupDlg(CViewerSession& session, StopRecording stop, plat::Wnd* parent = nullptr);

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnOK() override;
    void DoDataExchange(plat::DataExchange& dx) override;

private:
    void EnableControls();

    CViewerSession& session_;
    StopRecording stop_;
    int recordOn_ = 0;
    std::string folder_;
    std::array<int, kChannels> record_{};
};

}  // namespace okarin
