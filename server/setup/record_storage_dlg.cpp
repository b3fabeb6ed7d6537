/*
 * Hosts a CRecordingStorage on its own dialog, loading it from the recorder at init and writing
 * back only through StoreToRecorder.
 */
#include "server/setup/record_storage_dlg.h"

#include "resources/ids/kova_server.h"

CRecordStorageDlg::CRecordStorageDlg(plat::Wnd* parent)
    : plat::Dialog(IDD_RECORD_STORAGE, parent),
      storage_(*this, {IDC_DLG_ADD_FOLDER, IDC_DLG_DELETE_FOLDER, IDC_DLG_FOLDER_UP, IDC_DLG_FOLDER_DOWN}) {}

bool CRecordStorageDlg::OnInitDialog() {
    storage_.Init();
    // Without a recorder the controls show what a default RecorderSettings gives.
    storage_.Load(recorder_ ? recorder_->GetSettings() : RecorderSettings{});
    return true;
}

bool CRecordStorageDlg::OnCommand(int id) {
    if (storage_.OnCommand(id)) return true;
    return plat::Dialog::OnCommand(id);
}

void CRecordStorageDlg::StoreToRecorder() {
    if (recorder_) recorder_->SetSettings(storage_.ToSettings());
}
