/*
 * Keeps the storage fields as public ints that DoDataExchange moves between the dialog's controls
 * and the object, with range checks. Load fills the fields and the folder list from a recorder's
 * settings and shows them, Take reads the controls back, and ToSettings builds settings from the
 * fields and the folder list. OnCommand handles the check, the radios and the folder buttons,
 * keeping the enabled state of the controls in step. The dialog is held by reference and must
 * outlive this object.
 */
#include "server/setup/recording_storage.h"

#include <sys/stat.h>

#include <vector>

#include "platform/base/file_handle.h"
#include "platform/base/folders.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/common_dialogs.h"
#include "platform/ui/ddx.h"
#include "platform/ui/dialog.h"
#include "platform/ui/message_box.h"
#include "resources/ids/kova_server.h"
#include "server/setup/checked_format.h"

CRecordingStorage::CRecordingStorage(plat::Dialog& dialog, FolderButtons buttons) : dialog_(dialog), buttons_(buttons) {}

void CRecordingStorage::Init() {
    // The spin ranges are the same bounds DoDataExchange checks.
    plat::SetSpinRange(dialog_, IDC_FRAME_RATE_SPIN, RecorderSettings::kMinFrameRate, RecorderSettings::kMaxFrameRate);
    plat::SetSpinRange(dialog_, IDC_RESERVE_SPIN, kMinReserve, kMaxReserve);
    plat::SetSpinRange(dialog_, IDC_KEEP_DAYS_SPIN, RecorderSettings::kMinKeepDays, RecorderSettings::kMaxKeepDays);
}

void CRecordingStorage::DoDataExchange(plat::DataExchange& dx) {
    // continuous and storageMode are not exchanged here; the radios and OnCommand keep them.
    plat::DDX_Check(dx, IDC_REC_ENABLE, enabled);
    plat::DDX_Text(dx, IDC_FRAME_RATE, frameRate);
    plat::DDV_MinMaxInt(dx, frameRate, RecorderSettings::kMinFrameRate, RecorderSettings::kMaxFrameRate);
    plat::DDX_Text(dx, IDC_RESERVE, reserve);
    plat::DDV_MinMaxInt(dx, reserve, kMinReserve, kMaxReserve);
    plat::DDX_Text(dx, IDC_KEEP_DAYS, keepDays);
    plat::DDV_MinMaxInt(dx, keepDays, RecorderSettings::kMinKeepDays, RecorderSettings::kMaxKeepDays);
}

void CRecordingStorage::Show() {
    plat::DataExchange dx(dialog_, false);
    DoDataExchange(dx);
}

bool CRecordingStorage::Take() {
    plat::DataExchange dx(dialog_, true);
    DoDataExchange(dx);
    return !dx.failed();
}

void CRecordingStorage::Load(const RecorderSettings& s) {
    enabled = s.enabled ? 1 : 0;
    dialog_.ResetItems(IDC_FOLDER_LIST);
    // A recorder that is not enabled shows the maximum frame rate, a reserve of 200 and 15 days,
    // with an empty folder list, whatever it stored.
    if (enabled) {
        continuous = s.continuous ? 1 : 0;
        storageMode = s.storageMode ? 1 : 0;
        frameRate = s.frameRate;
        reserve = s.reserveMb;
        keepDays = s.keepDays;
        for (const std::string& f : s.folders) dialog_.AddItemString(IDC_FOLDER_LIST, f);
    } else {
        continuous = 0;
        storageMode = 0;
        frameRate = RecorderSettings::kMaxFrameRate;
        reserve = kMinReserve;
        keepDays = kDefaultKeepDays;
    }
    dialog_.CheckRadioButton(IDC_REC_ON_MOTION, IDC_REC_CONTINUOUS, continuous ? IDC_REC_CONTINUOUS : IDC_REC_ON_MOTION);
    dialog_.CheckRadioButton(IDC_KEEP_DAYS_MODE, IDC_RESERVE_MODE, storageMode ? IDC_RESERVE_MODE : IDC_KEEP_DAYS_MODE);
    // Show sets the check before UpdateControls, which reads the check from the control rather
    // than from `enabled`.
    Show();
    UpdateControls();
}

void CRecordingStorage::UpdateControls() {
    const bool on = dialog_.IsDlgButtonChecked(IDC_REC_ENABLE) != 0;
    // The labels grey with what they name (the storage dialog has no folder label).
    dialog_.EnableDlgItems({IDC_FRAME_RATE, IDC_FRAME_RATE_SPIN, IDC_FOLDER_LIST, buttons_.add, buttons_.remove,
                            buttons_.up, buttons_.down, IDC_REC_ON_MOTION, IDC_REC_CONTINUOUS, IDC_KEEP_DAYS_MODE,
                            IDC_RESERVE_MODE, IDC_FRAME_RATE_LABEL, IDC_FOLDER_LABEL, IDC_KEEP_GROUP},
                           on);
    // Only one of the two limits is editable: keep days in mode 0, the reserve in mode 1, and
    // neither while the check is clear.
    const bool days = on && storageMode == 0;
    const bool space = on && storageMode == 1;
    dialog_.EnableDlgItems({IDC_KEEP_DAYS, IDC_KEEP_DAYS_SPIN}, days);
    dialog_.EnableDlgItems({IDC_RESERVE, IDC_RESERVE_SPIN}, space);
}

RecorderSettings CRecordingStorage::ToSettings() const {
    RecorderSettings s;
    const int count = dialog_.GetItemCount(IDC_FOLDER_LIST);
    // The check is read from the control, not from `enabled`; for example, a checked camera with
    // an empty folder list gives these defaults.
    if (dialog_.IsDlgButtonChecked(IDC_REC_ENABLE) == 0 || count == 0) {
        // A camera without a folder cannot record, whatever the check says.
        s.enabled = 0;
        s.continuous = 0;
        s.storageMode = 0;
        s.frameRate = 1;
        s.reserveMb = kMinReserve;
        s.keepDays = kDefaultKeepDays;
        return s;
    }
    s.enabled = 1;
    s.continuous = continuous;
    s.storageMode = storageMode;
    s.frameRate = frameRate;
    s.reserveMb = reserve;
    s.keepDays = keepDays;
    // Folders past kMaxFolders are dropped, keeping the first ones in list order.
    for (int i = 0; i < count && s.folders.size() < RecorderSettings::kMaxFolders; ++i)
        s.folders.push_back(dialog_.GetItemText(IDC_FOLDER_LIST, i));
    return s;
}

bool CRecordingStorage::OnCommand(int id) {
    if (id == IDC_REC_ENABLE) {
        // The result of Take is not needed here: UpdateControls goes by the check itself.
        Take();
        UpdateControls();
    } else if (id == IDC_REC_ON_MOTION || id == IDC_REC_CONTINUOUS) {
        // The radio choice goes straight into the field without Take.
        continuous = id == IDC_REC_CONTINUOUS ? 1 : 0;
        dialog_.CheckRadioButton(IDC_REC_ON_MOTION, IDC_REC_CONTINUOUS, id);
    } else if (id == IDC_KEEP_DAYS_MODE || id == IDC_RESERVE_MODE) {
        OnStorageMode(id == IDC_RESERVE_MODE ? 1 : 0);
    } else if (id == buttons_.add) {
        OnAddFolder();
    } else if (id == buttons_.remove) {
        const int sel = dialog_.GetCurSel(IDC_FOLDER_LIST);
        if (sel >= 0) dialog_.DeleteRow(IDC_FOLDER_LIST, sel);
    } else if (id == buttons_.up) {
        OnMoveFolder(-1);
    } else if (id == buttons_.down) {
        OnMoveFolder(1);
    } else {
        return false;
    }
    return true;
}

void CRecordingStorage::OnStorageMode(int mode) {
    if (!Take()) {
        // The range message was shown and the mode stays: the radios show the mode kept,
        // not the one clicked.
        dialog_.CheckRadioButton(IDC_KEEP_DAYS_MODE, IDC_RESERVE_MODE, storageMode ? IDC_RESERVE_MODE : IDC_KEEP_DAYS_MODE);
        return;
    }
    // Leaving reserve mode puts the reserve back to 200 and the days to 15; entering it sets the
    // days to 365 and keeps the reserve just taken.
    dialog_.CheckRadioButton(IDC_KEEP_DAYS_MODE, IDC_RESERVE_MODE, mode ? IDC_RESERVE_MODE : IDC_KEEP_DAYS_MODE);
    storageMode = mode;
    if (mode == 0) {
        reserve = kMinReserve;
        keepDays = kDefaultKeepDays;
    } else {
        keepDays = kReserveKeepDays;
    }
    Show();
    UpdateControls();
}

void CRecordingStorage::OnAddFolder() {
    std::string folder;
    // A cancelled browse or an empty path adds nothing; a folder already listed with the same text
    // is skipped without a message.
    if (!plat::BrowseForFolder(&dialog_, "", folder) || folder.empty()) return;
    for (int i = 0; i < dialog_.GetItemCount(IDC_FOLDER_LIST); ++i)
        if (dialog_.GetItemText(IDC_FOLDER_LIST, i) == folder) return;
    if (!IsWritableFolder(folder)) {
        const std::string text = FormatChecked(plat::LoadResString(IDS_FOLDER_REFUSED), {folder},
                                               "The folder %s cannot hold recordings.");
        plat::MessageBox(&dialog_, text, plat::LoadResString(IDS_FOLDER_REFUSED_CAPTION),
                         plat::MB_OK | plat::MB_ICONSTOP);
        return;
    }
    dialog_.AddItemString(IDC_FOLDER_LIST, folder);
}

void CRecordingStorage::OnMoveFolder(int delta) {
    const int sel = dialog_.GetCurSel(IDC_FOLDER_LIST);
    const int other = sel + delta;
    // Example: with three folders, sel 2 and delta 1 give other 3, so nothing moves; no selection
    // (sel -1) also does nothing.
    if (sel < 0 || other < 0 || other >= dialog_.GetItemCount(IDC_FOLDER_LIST)) return;
    plat::DragListItem(dialog_, IDC_FOLDER_LIST, sel, other);
    dialog_.SetCurSel(IDC_FOLDER_LIST, -1);
}

bool CRecordingStorage::IsWritableFolder(const std::string& folder) {
    struct stat st{};
    // Refused before any write: an empty path, one longer than kMaxFolderBytes, a path stat cannot
    // read, or one that is not a directory.
    if (folder.empty() || folder.size() > RecorderSettings::kMaxFolderBytes || ::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    std::string probe;
    // The probe is a temporary file made from a fixed name joined onto the folder; only its
    // creation matters, and it is removed at once.
    if (!plat::CreateTemporaryBeside(plat::JoinPath(folder, ".kova-write-check"), &probe)) return false;
    plat::RemoveFile(probe);
    return true;
}
