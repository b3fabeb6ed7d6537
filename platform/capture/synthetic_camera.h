#pragma once
// One input of a synthetic device: a still scene rendered once, the picture levels applied
// to it whenever they change, and per frame light sensor noise from a precomputed table
// (about one grey level, so a still scene stays still for a block coder), the camera's
// caption and clock, and now and then something passing through. A running device takes
// its frames from NextFrame, which changes only what differs from the frame before.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/capture_device.h"
#include "platform/capture/synthetic_canvas.h"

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

    // The next frame of a running camera, in a buffer the camera keeps until its next call:
    // the frame before with the rows the passer-by and the captions covered drawn anew and
    // one band of rows given new noise, in turn. The rest of the picture keeps the noise it
    // had, so a frame costs a fraction of Render's. Not thread-safe: one streaming thread.
    const uint8_t* NextFrame(double seconds, const char* clock, uint32_t noise);

    // True while the passer-by is in view at `seconds`.
    bool MoverVisible(double seconds) const;

    // Neutral levels: the programs' default picture settings (127, 160, 127, 127 of 255).
    static void DefaultLevels(int levels[kPictureControls]);

    // NextFrame renews the noise of one band of rows per frame, so the noise of the whole
    // picture is new every kNoiseBands frames.
    static constexpr int kNoiseBands = 8;

private:
    struct Rows {
        int top, bottom;  // top-down, [top, bottom)
    };

    void RebuildBase();
    // The scene with noise `noise` over rows `rows`.
    void NoiseRows(uint8_t* out, Rows rows, uint32_t noise) const;
    // The passer-by over the scene; the rows it touched.
    Rows DrawMover(uint8_t* out, double seconds) const;
    void DrawCaptions(SyntheticCanvas& canvas, const char* clock) const;

    int scene_, variant_, channel_;
    int levels_[kPictureControls];
    std::vector<uint8_t> raw_;   // the scene as painted
    std::vector<uint8_t> base_;  // with the picture levels applied, kept in [2, 253]
    double period_, phase_;      // when the passer-by comes
    // NextFrame's picture; stale until the first frame and after a change of the levels.
    std::vector<uint8_t> frame_;
    bool frameStale_ = true;
    int band_ = 0;
    Rows mover_{0, 0}, captions_{0, 0};  // drawn over the scene in frame_
    // The captions as last drawn with the clock `captionClock_`: they change once a second.
    std::string captionClock_;
    std::vector<PixelWrite> captionWrites_;
};

}  // namespace plat
