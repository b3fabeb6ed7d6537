#pragma once
// The recording storage tab of the camera alarm page: the camera recorder's settings without
// the motion part. It writes into the recorder only when the hosting page stores it.
#include "platform/ui/dialog.h"
#include "server/setup/recording_storage.h"

class CRecorder;

class CRecordStorageDlg : public plat::Dialog {
public:
    explicit CRecordStorageDlg(plat::Wnd* parent = nullptr);

    // Set before the dialog is created.
    void SetRecorder(CRecorder* recorder) { recorder_ = recorder; }
    const CRecordingStorage& Storage() const { return storage_; }

    // Takes the fields from the controls; false (the range message shown) when one is out of
    // range.
    bool TakeFields() { return storage_.Take(); }
    // Writes the fields taken into the recorder.
    void StoreToRecorder();

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override { storage_.DoDataExchange(dx); }
    // A tab never closes itself.
    void OnOK() override {}
    void OnCancel() override {}

private:
    CRecorder* recorder_ = nullptr;
    CRecordingStorage storage_;
};
