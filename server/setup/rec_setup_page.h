#pragma once
// The recording page of the recording and alarm sheet: camera by camera, the recorder's
// settings and the motion regions that start recording.
#include "server/setup/camera_region_page.h"
#include "server/setup/recording_storage.h"

class CRecSetupPage : public CCameraRegionPage {
public:
    CRecSetupPage();

    const CRecordingStorage& Storage() const { return storage_; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void DoDataExchange(plat::DataExchange& dx) override;

protected:
    void LoadCamera(CCamera& camera) override;
    void CommitCamera(CCamera& camera) override;

private:
    CRecordingStorage storage_;
};
