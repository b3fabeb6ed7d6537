#pragma once
// One input of a synthetic device: a still scene rendered once, the picture levels applied
// to it whenever they change, and per frame light sensor noise from a precomputed table
// (about one grey level, so a still scene stays still for a block coder), the camera's
// caption and clock, and now and then something passing through.
#include <cstdint>
#include <vector>

#include "platform/capture/capture_device.h"

namespace plat {

class SyntheticCamera {
public:
    // `channel` is the number the programs give this input (shown as "CAM <channel + 1>").
    SyntheticCamera(int scene, int variant, int channel);

    // Levels 0..kPictureLevelMax, as the capture device keeps them.
    void SetLevels(const int levels[kPictureControls]);
    // One frame into `out` (kCaptureFrameBytes) at `seconds` of a steady clock; `clock` is
    // the caption's date and time; `noise` picks the noise for this frame.
    void Render(uint8_t* out, double seconds, const char* clock, uint32_t noise) const;

    // True while the passer-by is in view at `seconds`.
    bool MoverVisible(double seconds) const;

    // Neutral levels: the programs' default picture settings (127, 160, 127, 127 of 255).
    static void DefaultLevels(int levels[kPictureControls]);

private:
    void RebuildBase();

    int scene_, variant_, channel_;
    int levels_[kPictureControls];
    std::vector<uint8_t> raw_;   // the scene as painted
    std::vector<uint8_t> base_;  // with the picture levels applied, kept in [2, 253]
    double period_, phase_;      // when the passer-by comes
};

}  // namespace plat
