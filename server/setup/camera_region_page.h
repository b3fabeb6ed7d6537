#pragma once
// A region page of the recording and alarm sheet that edits one camera at a time, chosen in
// the camera list: the camera it leaves is committed first, and a value out of range keeps
// the page on that camera. OK commits the current camera; after Apply the page goes on with
// a fresh copy of what it committed.
#include "server/setup/region_edit_page.h"

class CCamera;
class CChannelBank;

class CCameraRegionPage : public CRegionEditPage {
public:
    using CRegionEditPage::CRegionEditPage;

    // Handed over by the sheet before the page is shown.
    void SetChannelSet(CChannelBank* bank) { bank_ = bank; }
    CCamera* CurrentCamera() const { return camera_; }

    void OnSelChange(int id) override;
    void OnOK() override;

    // Writes the page into the current camera; false (nothing written) when a field is out
    // of range.
    bool StoreCamera();

protected:
    // Makes camera `index` current and shows it; false when there is no such camera.
    bool SelectCamera(int index);
    // The page shows `camera` (now current): a fresh copy of what it edits.
    virtual void LoadCamera(CCamera& camera) = 0;
    // Writes the fields already taken into `camera`, under its settings lock.
    virtual void CommitCamera(CCamera& camera) = 0;
    CChannelBank* Bank() const { return bank_; }

private:
    CChannelBank* bank_ = nullptr;
    CCamera* camera_ = nullptr;
    int cameraIndex_ = 0;
};
