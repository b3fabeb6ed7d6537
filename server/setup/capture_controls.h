#pragma once
// What the camera page and the picture editors change on the capture devices: the four
// picture levels of a channel, and the video standard (which reopens every device). The
// server's capture device set serves them (server/app/capture_set_controls.h);
// tests give fakes.
#include <string>
#include <vector>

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
