#pragma once
// The four picture values of a channel (brightness, contrast, hue, saturation, 0-255) as the
// profile keeps them, and their sliders and read-outs, which both picture editors share:
// every value shown on a slider is sent to the capture card at once.
#include <array>

#include "server/setup/capture_controls.h"

namespace plat {
class Dialog;
class Profile;
}

using PictureLevels = std::array<int, 4>;  // by PictureValue

constexpr int kPictureReset = 127;

// Missing values: brightness, hue and saturation 127, contrast 160.
PictureLevels LoadPictureLevels(const plat::Profile& profile, int channel);
void SavePictureLevels(plat::Profile& profile, int channel, const PictureLevels& levels);

// Gives the four sliders the range 0-255 and `levels`, shows them in the read-outs and sends
// them to the card for `channel` (capture may be null).
void ShowPictureLevels(plat::Dialog& dialog, const PictureLevels& levels, ICaptureControls* capture, int channel);
// A slider moved: takes its value into `levels`, shows and sends it. False when `id` is no
// picture slider.
bool OnPictureSlider(plat::Dialog& dialog, int id, PictureLevels& levels, ICaptureControls* capture, int channel);
