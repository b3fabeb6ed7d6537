#pragma once
// The recording page of the recording and alarm sheet: camera by camera, the recorder's
// settings and the motion regions that start recording. A camera is committed when another
// camera is chosen and on OK; a value out of range keeps the page on its camera.
#include "server/setup/recording_storage.h"
#include "server/setup/region_edit_page.h"

class CCamera;
class CChannelBank;

class CRecSetupPage : public CRegionEditPage {
public:
    CRecSetupPage();

    // Handed over by the sheet before the page is shown.
    void SetChannelSet(CChannelBank* bank) { bank_ = bank; }
    CCamera* CurrentCamera() const { return camera_; }
    const CRecordingStorage& Storage() const { return storage_; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;
    void OnOK() override;

    // Writes the page into the current camera; false (nothing written) when a field is out
    // of range.
    bool StoreCamera();

private:
    void TakeCamera(int index);

    CChannelBank* bank_ = nullptr;
    CCamera* camera_ = nullptr;
    int cameraIndex_ = 0;
    CRecordingStorage storage_;
};
