/*
 * kValues maps each of the four picture values to its profile section, default, slider and
 * readout. Show casts a row index to PictureValue, so the rows must stay in that enum's order.
 * Levels load per channel, clamped to 0..255. Each show, of all levels or of a single slider move,
 * writes the readout and sets the level on the capture card when there is one.
 */
#include "server/setup/picture_levels.h"

#include <algorithm>
#include <string>

#include "platform/profile/profile.h"
#include "platform/ui/dialog.h"
#include "resources/ids/kova_server.h"

namespace {

struct ValueControls {
    const char* section;
    int defaultLevel;
    int slider;
    int readout;
};

constexpr ValueControls kValues[4] = {
    {"Brightness", 127, IDC_BRIGHTNESS, IDC_BRIGHTNESS_TEXT},
    {"Contrast", 160, IDC_CONTRAST, IDC_CONTRAST_TEXT},
    {"Hue", 127, IDC_HUE, IDC_HUE_TEXT},
    {"Saturation", 127, IDC_SATURATION, IDC_SATURATION_TEXT},
};

// Example: Contrast on channel 2 is the key Contrast2 in section Contrast.
std::string ValueName(int value, int channel) { return kValues[value].section + std::to_string(channel); }

void Show(plat::Dialog& dialog, int value, int level, ICaptureControls* capture, int channel) {
    dialog.SetDlgItemInt(kValues[value].readout, level);
    if (capture) capture->SetLevel(static_cast<PictureValue>(value), level, channel);
}

}  // namespace

PictureLevels LoadPictureLevels(const plat::Profile& profile, int channel) {
    PictureLevels levels{};
    for (int v = 0; v < 4; ++v)
        levels[v] = std::clamp(profile.GetInt(kValues[v].section, ValueName(v, channel), kValues[v].defaultLevel), 0, 255);
    return levels;
}

void SavePictureLevels(plat::Profile& profile, int channel, const PictureLevels& levels) {
    for (int v = 0; v < 4; ++v) profile.WriteInt(kValues[v].section, ValueName(v, channel), levels[v]);
}

void ShowPictureLevels(plat::Dialog& dialog, const PictureLevels& levels, ICaptureControls* capture, int channel) {
    for (int v = 0; v < 4; ++v) {
        // The range is set before the position, so the position is not cut to an older range.
        dialog.SetRange(kValues[v].slider, 0, 255);
        dialog.SetPos(kValues[v].slider, levels[v]);
        Show(dialog, v, levels[v], capture, channel);
    }
}

bool OnPictureSlider(plat::Dialog& dialog, int id, PictureLevels& levels, ICaptureControls* capture, int channel) {
    for (int v = 0; v < 4; ++v)
        if (kValues[v].slider == id) {
            levels[v] = dialog.GetPos(id);
            Show(dialog, v, levels[v], capture, channel);
            return true;
        }
    // false tells the caller the control is not a picture slider.
    return false;
}
