#pragma once
// The rename page of the display setup sheet: each camera's name and caption colour. A
// camera is committed when another is chosen and on OK; a name that is empty, not one
// file-name component or another camera's is refused, and the page stays on the camera.
#include <cstdint>
#include <vector>

#include "platform/draw/geometry.h"
#include "platform/ui/property_sheet.h"

class CCamera;
class CDvrSystem;

class CRenamePage : public plat::PropertyPage {
public:
    CRenamePage();

    void SetChannelSet(CDvrSystem* system) { system_ = system; }
    int CurrentChannel() const { return channel_; }
    plat::COLORREF Colour() const { return colour_; }

    bool OnInitDialog() override;
    void DoDataExchange(plat::DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    bool OnKillActive() override;
    void OnOK() override;
    void OnPaint(plat::Dc& dc) override;

    void OnCameraChanged();
    // Takes the fields and gives them to the current camera; false (message shown, camera
    // unchanged) when the name is refused.
    bool StoreCamera();

private:
    void ShowCamera(int channel);

    CDvrSystem* system_ = nullptr;
    int channel_ = 0;
    plat::COLORREF colour_ = 0;
    std::string newName_;
    std::vector<uint8_t> frame_;
};
