/*
 * Copies the session's recording switch, folder and per-channel record flags into the dialog's
 * members when it opens. DoDataExchange moves those members to and from the controls. On OK they
 * are written back to the session and its channels. EnableControls greys the channel boxes,
 * folder, browse and all-on/all-off buttons while recording is off.
 */
#include "record_setup_dlg.h"

#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ddx.h"
#include "resources/ids/okarin_settings.h"
#include "webcontrol/record/avi_file_name.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace okarin {

CRecordSetupDlg::CRecordSetupDlg(CViewerSession& session, StopRecording stop, plat::Wnd* parent)
    : plat::Dialog(IDD_RECORD_SETUP, parent), session_(session), stop_(std::move(stop)) {}

bool CRecordSetupDlg::OnInitDialog() {
    plat::SetButtonIcon(*this, IDC_REC_BROWSE, IDI_REC_BROWSE);
    recordOn_ = session_.localRecordingOn;
    // An empty folder shows where the recorder puts its files then, decided in one place.
    folder_ = session_.recordFolder.empty() ? DefaultRecordFolder() : session_.recordFolder;
    for (int i = 0; i < kChannels; ++i) record_[static_cast<size_t>(i)] = session_.GetChannel(i).aviRecord;
    UpdateData(false);
    EnableControls();
    return true;
}

void CRecordSetupDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_REC_ON, recordOn_);
    plat::DDX_Text(dx, IDC_REC_FOLDER, folder_);
    for (int i = 0; i < kChannels; ++i)
        plat::DDX_Check(dx, kRecordBoxes[static_cast<size_t>(i)], record_[static_cast<size_t>(i)]);
}

void CRecordSetupDlg::EnableControls() {
    const bool on = recordOn_ != 0;
    EnableDlgItems(kRecordBoxes, on);
    EnableDlgItems({IDC_REC_FOLDER, IDC_REC_BROWSE, IDC_REC_ALL_ON, IDC_REC_ALL_OFF}, on);
}

bool CRecordSetupDlg::OnCommand(int id) {
    switch (id) {
    case IDC_REC_ON:
        // The check box has just changed, so it is read back into recordOn_ first; EnableControls
        // reads the member, not the control.
        UpdateData(true);
        EnableControls();
        return true;
    case IDC_REC_ALL_ON:
    case IDC_REC_ALL_OFF:
        // Only the controls change here; record_ takes the boxes' states at OK's UpdateData(true).
        for (int box : kRecordBoxes) CheckDlgButton(box, id == IDC_REC_ALL_ON ? 1 : 0);
        return true;
    case IDC_REC_BROWSE: {
        // Reading the controls first makes a folder typed into the edit box the browser's starting
        // point. If browsing is cancelled, folder_ keeps that text and UpdateData(false) writes it
        // back unchanged.
        UpdateData(true);
        std::string chosen = folder_;
        if (plat::BrowseForFolder(this, "", chosen)) folder_ = chosen;
        UpdateData(false);
        return true;
    }
    default:
        return plat::Dialog::OnCommand(id);
    }
}

void CRecordSetupDlg::OnOK() {
    UpdateData(true);
    session_.localRecordingOn = recordOn_;
    session_.recordFolder = folder_;
    for (int i = 0; i < kChannels; ++i) {
        CCameraChannel& channel = session_.GetChannel(i);
        channel.aviRecord = record_[static_cast<size_t>(i)];
        // Each channel's status and live settings are saved. SelectProfile then clears its
        // connected flags, so its next poll builds new links.
        channel.SaveStatus();
        channel.SaveLiveProfile();
        channel.SelectProfile();
        if (channel.aviRecord && stop_) stop_(channel);
    }
    session_.SaveRecordSettings();
    EndDialog(plat::IDOK);
}

}  // namespace okarin
