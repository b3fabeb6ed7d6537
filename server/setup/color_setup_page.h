#pragma once
// The colour page of the display setup sheet: the picture values of every camera in turn.
// Slider movements reach the card at once; a camera's values are stored when another camera
// is chosen and on OK, and nothing is undone on Cancel.
#include <cstdint>
#include <vector>

#include "platform/ui/property_sheet.h"
#include "server/setup/picture_levels.h"

class CDvrSystem;

class CColorSetupPage : public plat::PropertyPage {
public:
    CColorSetupPage();

    void SetChannelSet(CDvrSystem* system) { system_ = system; }
    void SetProfile(plat::Profile* profile) { profile_ = profile; }
    void SetCapture(ICaptureControls* capture) { capture_ = capture; }
    int CurrentChannel() const { return channel_; }

    bool OnInitDialog() override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;
    void OnPaint(plat::Dc& dc) override;

private:
    void ShowChannel(int channel);
    void RedrawPreview();

    CDvrSystem* system_ = nullptr;
    plat::Profile* profile_ = nullptr;
    ICaptureControls* capture_ = nullptr;
    int channel_ = 0;
    PictureLevels levels_{};
    std::vector<uint8_t> frame_;
};
