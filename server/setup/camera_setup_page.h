#pragma once
// The camera page of the program setup sheet: which channels are on (cameras, title and
// playback), the live display's cycling and dwell, and the video standard of the capture
// devices (applied at once, kept when the sheet is cancelled).
#include <cstdint>
#include <vector>

#include "platform/ui/property_sheet.h"

class CDvrSystem;
class ICaptureControls;
namespace plat {
class Profile;
}

class CCameraSetupPage : public plat::PropertyPage {
public:
    static constexpr int kMinSpin = 2;
    static constexpr int kMaxDwell = 60;
    static constexpr int kDefaultDwell = 5;

    CCameraSetupPage();

    // Handed over by the sheet before the page is shown.
    void SetChannelSet(CDvrSystem* system) { system_ = system; }
    void SetCapture(ICaptureControls* capture) { capture_ = capture; }
    void SetProfile(plat::Profile* profile) { profile_ = profile; }

    bool OnInitDialog() override;
    void DoDataExchange(plat::DataExchange& dx) override;
    bool OnCommand(int id) override;
    void OnSelChange(int id) override;
    void OnOK() override;
    void OnPaint(plat::Dc& dc) override;

private:
    void ChooseVideoStandard();
    void UpdatePreview();

    CDvrSystem* system_ = nullptr;
    ICaptureControls* capture_ = nullptr;
    plat::Profile* profile_ = nullptr;
    int autoCycle_ = 0;
    int dwell_ = kDefaultDwell;
    std::vector<uint8_t> frame_;
};
