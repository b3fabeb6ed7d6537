/*
 * Edits the sixteen change-server rows of one of ten stored groups. The session's changeGroup
 * chooses the group that ReloadChannels loads into the channels. FillRows copies those rows into
 * rows_, DoDataExchange moves them to and from the controls, and StoreRows writes them back and
 * saves them under a group. ApplyModes sets each channel's mode from the master switch and its
 * address.
 */
#include "change_server_dlg.h"

#include <algorithm>

#include "platform/profile/profile.h"
#include "platform/ui/ddx.h"
#include "resources/ids/okarin_settings.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace okarin {

CChangeServerDlg::CChangeServerDlg(CViewerSession& session, plat::Wnd* parent)
    : plat::Dialog(IDD_CHANGE_SERVER, parent), session_(session) {}

std::vector<int> CChangeServerDlg::SwitchedControls() {
    std::vector<int> ids{IDC_CHANGE_GROUP};
    // Seven blocks of sixteen ids follow the group box, 113 ids in all.
    for (int first : {IDC_CHANGE_NAME_FIRST, IDC_CHANGE_ADDRESS_FIRST, IDC_CHANGE_USER_FIRST, IDC_CHANGE_PASSWORD_FIRST,
                      IDC_CHANGE_CAMERA_FIRST, IDC_CHANGE_ALARM_FIRST, IDC_CHANGE_AUDIO_FIRST})
        for (int i = 0; i < kChannels; ++i) ids.push_back(first + i);
    return ids;
}

std::vector<int> CChangeServerDlg::RowEdits() {
    std::vector<int> ids;
    for (int first : {IDC_CHANGE_NAME_FIRST, IDC_CHANGE_ADDRESS_FIRST, IDC_CHANGE_USER_FIRST, IDC_CHANGE_PASSWORD_FIRST})
        for (int i = 0; i < kChannels; ++i) ids.push_back(first + i);
    return ids;
}

bool CChangeServerDlg::OnInitDialog() {
    // List index g-1 shows group g, so the index is the group number used everywhere else.
    for (int g = 1; g <= kGroups; ++g) AddItemString(IDC_CHANGE_GROUP, std::to_string(g));
    for (int id : RowEdits()) LimitText(id, kMaxText);
    // A stored group outside the ten is an edited profile: it shows the nearest group.
    group_ = std::clamp(session_.profile().GetInt("", "ChangeGroup", 0), 0, kGroups - 1);
    // The channels are reloaded for the stored group before FillRows reads them.
    session_.changeGroup = group_;
    session_.ReloadChannels();
    selection_ = group_;
    FillRows();
    EnableRows();
    UpdateData(false);
    return true;
}

void CChangeServerDlg::DoDataExchange(plat::DataExchange& dx) {
    plat::DDX_Check(dx, IDC_CHANGE_ON, master_);
    int selection = selection_;
    plat::DDX_CBIndex(dx, IDC_CHANGE_GROUP, selection);
    // With no group chosen (-1), the previous selection is kept.
    if (selection >= 0) selection_ = selection;
    for (int i = 0; i < kChannels; ++i) {
        ConnectionProfile& row = rows_[static_cast<size_t>(i)];
        plat::DDX_Text(dx, IDC_CHANGE_NAME_FIRST + i, row.CameraName);
        plat::DDX_Text(dx, IDC_CHANGE_ADDRESS_FIRST + i, row.RemoteIPAddr);
        plat::DDX_Text(dx, IDC_CHANGE_USER_FIRST + i, row.Name);
        plat::DDX_Text(dx, IDC_CHANGE_PASSWORD_FIRST + i, row.Password);
        // A stored index the list does not hold shows no choice and is kept as stored.
        int camera = row.CameraIndex;
        plat::DDX_CBIndex(dx, IDC_CHANGE_CAMERA_FIRST + i, camera);
        if (camera >= 0) row.CameraIndex = camera;
        plat::DDX_Check(dx, IDC_CHANGE_ALARM_FIRST + i, row.Alarm);
        plat::DDX_Check(dx, IDC_CHANGE_AUDIO_FIRST + i, row.Audio);
    }
}

void CChangeServerDlg::FillRows() {
    master_ = 0;
    for (int i = 0; i < kChannels; ++i) {
        CCameraChannel& channel = session_.GetChannel(i);
        rows_[static_cast<size_t>(i)] = channel.changeServer;
        // The switch shows as on when any channel of the group is already in change-server mode.
        if (channel.mode == CCameraChannel::kChangeServer) master_ = 1;
    }
}

void CChangeServerDlg::EnableRows() {
    const std::vector<int> ids = SwitchedControls();
    EnableDlgItems(ids, master_ != 0);
}

void CChangeServerDlg::ApplyModes() {
    for (int i = 0; i < kChannels; ++i) {
        // A row with an empty address goes back to live mode even when the switch is on.
        const bool remote = master_ != 0 && !rows_[static_cast<size_t>(i)].RemoteIPAddr.empty();
        session_.GetChannel(i).mode = remote ? CCameraChannel::kChangeServer : CCameraChannel::kLive;
    }
}

void CChangeServerDlg::StoreRows(int group) {
    for (int i = 0; i < kChannels; ++i) {
        CCameraChannel& channel = session_.GetChannel(i);
        channel.changeServer = rows_[static_cast<size_t>(i)];
        channel.SaveSettings(group);
    }
}

bool CChangeServerDlg::OnCommand(int id) {
    if (id != IDC_CHANGE_ON) return plat::Dialog::OnCommand(id);
    UpdateData(true);
    EnableRows();
    // The switch takes effect on the channels at once, not only on OK.
    ApplyModes();
    return true;
}

void CChangeServerDlg::OnSelChange(int id) {
    if (id != IDC_CHANGE_GROUP) return;
    UpdateData(true);
    ApplyModes();
    // The rows shown belong to group_, so they are saved under it before group_ moves to the new
    // choice; the other order would write them into the new group.
    StoreRows(group_);
    group_ = selection_;
    session_.changeGroup = group_;
    session_.ReloadChannels();
    FillRows();
    UpdateData(false);
}

void CChangeServerDlg::OnOK() {
    UpdateData(true);
    ApplyModes();
    StoreRows(group_);
    // The chosen group becomes the session's and is written to the profile, so the dialog opens on
    // it next time.
    session_.changeGroup = selection_;
    session_.ReloadChannels();
    FillRows();
    UpdateData(false);
    session_.profile().WriteInt("", "ChangeGroup", selection_);
    EndDialog(plat::IDOK);
}

}  // namespace okarin
