#pragma once
// What the camera page and the picture editors change on the capture devices: the four
// picture levels of a channel, and the video standard (which reopens every device). The
// main window's capture device set serves them; tests give fakes.
#include <string>
#include <vector>

class CCaptureCardSet;

enum PictureValue { kBrightness = 0, kContrast = 1, kHue = 2, kSaturation = 3 };

class ICaptureControls {
public:
    virtual ~ICaptureControls() = default;
    // Level 0-255 of picture value `value` for `channel`.
    virtual void SetLevel(PictureValue value, int level, int channel) = 0;
    // The first device's standard bit and the names its decoder offers ("None" first);
    // false when no device is open.
    virtual bool GetStandards(long& current, std::vector<std::string>& names) = 0;
    // Applies `bit` to every open device, closes them all and opens them again.
    virtual void ApplyStandard(long bit) = 0;
};

class CCaptureSetControls : public ICaptureControls {
public:
    explicit CCaptureSetControls(CCaptureCardSet& set) : set_(set) {}
    void SetLevel(PictureValue value, int level, int channel) override;
    bool GetStandards(long& current, std::vector<std::string>& names) override;
    void ApplyStandard(long bit) override;

private:
    CCaptureCardSet& set_;
};
