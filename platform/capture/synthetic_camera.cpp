#include "platform/capture/synthetic_camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/capture/synthetic_canvas.h"
#include "platform/capture/synthetic_font.h"
#include "platform/capture/synthetic_scenes.h"

namespace plat {
namespace {

constexpr size_t kNoiseSlack = 8192;

// Signed noise for every byte of a frame plus slack; a frame reads it from a random offset.
const int8_t* NoiseTable() {
    static const std::vector<int8_t> table = [] {
        std::vector<int8_t> t(kCaptureFrameBytes + kNoiseSlack);
        uint32_t s = 0x9E3779B9u;
        for (int8_t& v : t) {
            s ^= s << 13;
            s ^= s >> 17;
            s ^= s << 5;
            uint32_t r = s % 100;  // -2: 1%, -1: 35%, 0: 28%, 1: 35%, 2: 1%
            v = static_cast<int8_t>(r < 1 ? -2 : r < 36 ? -1 : r < 64 ? 0 : r < 99 ? 1 : 2);
        }
        return t;
    }();
    return table.data();
}

constexpr int kNeutral[kPictureControls] = {127 * 10000 / 255, 160 * 10000 / 255, 127 * 10000 / 255,
                                            127 * 10000 / 255};

}  // namespace

void SyntheticCamera::DefaultLevels(int levels[kPictureControls]) {
    std::copy(std::begin(kNeutral), std::end(kNeutral), levels);
}

SyntheticCamera::SyntheticCamera(int scene, int variant, int channel)
    : scene_(scene), variant_(variant), channel_(channel), raw_(kCaptureFrameBytes),
      base_(kCaptureFrameBytes), frame_(kCaptureFrameBytes) {
    SyntheticCanvas canvas(raw_.data());
    PaintScene(canvas, scene, variant);
    if (variant & 1) {  // another light: warmer and a little dimmer
        for (size_t i = 0; i < raw_.size(); i += 3) {
            raw_[i] = static_cast<uint8_t>(raw_[i] * 0.80);
            raw_[i + 1] = static_cast<uint8_t>(raw_[i + 1] * 0.90);
            raw_[i + 2] = static_cast<uint8_t>(std::min(255.0, raw_[i + 2] * 0.97 + 6));
        }
    }
    period_ = 20.0 + (channel * 7) % 23;
    phase_ = channel * 5.3;
    DefaultLevels(levels_);
    RebuildBase();
}

void SyntheticCamera::SetLevels(const int levels[kPictureControls]) {
    if (std::equal(levels, levels + kPictureControls, levels_)) return;
    std::copy(levels, levels + kPictureControls, levels_);
    RebuildBase();
}

void SyntheticCamera::RebuildBase() {
    // Around the neutral levels: brightness shifts by up to +-100 grey levels, contrast and
    // saturation scale, hue turns the colours by up to half a circle.
    const double brightness = (levels_[0] - kNeutral[0]) * 100.0 / 5000.0;
    const double contrast = levels_[1] / double(kNeutral[1]);
    const double angle = (levels_[2] - kNeutral[2]) * 3.14159265 / 5000.0;
    const double saturation = levels_[3] / double(kNeutral[3]);
    const double ca = std::cos(angle) * saturation, sa = std::sin(angle) * saturation;
    for (size_t i = 0; i < raw_.size(); i += 3) {
        const double b = raw_[i], g = raw_[i + 1], r = raw_[i + 2];
        const double y = 0.299 * r + 0.587 * g + 0.114 * b;
        const double u = b - y, v = r - y;
        const double u2 = u * ca - v * sa, v2 = u * sa + v * ca;
        const double y2 = (y - 128.0) * contrast + 128.0 + brightness;
        const double r2 = y2 + v2, b2 = y2 + u2;
        const double g2 = (y2 - 0.299 * r2 - 0.114 * b2) / 0.587;
        base_[i] = static_cast<uint8_t>(std::clamp(std::lround(b2), 2L, 253L));
        base_[i + 1] = static_cast<uint8_t>(std::clamp(std::lround(g2), 2L, 253L));
        base_[i + 2] = static_cast<uint8_t>(std::clamp(std::lround(r2), 2L, 253L));
    }
    frameStale_ = true;
}

bool SyntheticCamera::MoverVisible(double seconds) const {
    const double t = std::fmod(seconds + phase_, period_);
    return t >= 0 && t < MoverSeconds(scene_);
}

void SyntheticCamera::NoiseRows(uint8_t* out, Rows rows, uint32_t noise) const {
    if (rows.top >= rows.bottom) return;
    // Bottom-up rows: the lowest row on screen comes first in memory.
    const size_t rowBytes = static_cast<size_t>(kCaptureWidth) * 3;
    const size_t begin = static_cast<size_t>(kCaptureHeight - rows.bottom) * rowBytes;
    const size_t end = static_cast<size_t>(kCaptureHeight - rows.top) * rowBytes;
    // The base never leaves [2, 253] and the noise is within +-2, so plain byte addition
    // cannot wrap; the loop vectorises.
    const int8_t* n = NoiseTable() + (noise % kNoiseSlack);
    const uint8_t* b = base_.data();
    for (size_t i = begin; i < end; ++i) out[i] = static_cast<uint8_t>(b[i] + n[i]);
}

SyntheticCamera::Rows SyntheticCamera::DrawMover(uint8_t* out, double seconds) const {
    SyntheticCanvas canvas(out);
    if (MoverVisible(seconds)) {
        const double crossing = MoverSeconds(scene_);
        PaintMover(canvas, scene_, variant_, std::fmod(seconds + phase_, period_) / crossing);
    }
    return {canvas.TouchedTop(), canvas.TouchedBottom()};
}

void SyntheticCamera::DrawCaptions(SyntheticCanvas& canvas, const char* clock) const {
    char caption[16];
    std::snprintf(caption, sizeof caption, "CAM %02d", channel_ + 1);
    // Low in the picture, yet clear of its last 24 rows: the top of the picture is where the
    // live display writes the channel's name and recording state, and the bottom edge is
    // where the recording viewer writes each pane's time and position, down to the quarter
    // size of its sixteen panes.
    constexpr int kBottom = kCaptureHeight - 24;  // below the captions' shadows
    DrawCaption(canvas, 6, kBottom - 16, caption, 2, {240, 240, 240});
    DrawCaption(canvas, kCaptureWidth - 6 - CaptionWidth(clock, 1), kBottom - 9, clock, 1, {240, 240, 240});
}

void SyntheticCamera::Render(uint8_t* out, double seconds, const char* clock, uint32_t noise) const {
    NoiseRows(out, {0, kCaptureHeight}, noise);
    DrawMover(out, seconds);
    SyntheticCanvas canvas(out);
    DrawCaptions(canvas, clock);
}

const uint8_t* SyntheticCamera::NextFrame(double seconds, const char* clock, uint32_t noise) {
    uint8_t* out = frame_.data();
    if (frameStale_) {
        NoiseRows(out, {0, kCaptureHeight}, noise);
        frameStale_ = false;
    } else {
        // What the passer-by and the captions covered returns to the scene before they are
        // drawn where they are now; a clock whose text got shorter leaves nothing behind.
        NoiseRows(out, mover_, noise);
        NoiseRows(out, captions_, noise);
        const int rows = kCaptureHeight / kNoiseBands;
        NoiseRows(out, {band_ * rows, band_ == kNoiseBands - 1 ? kCaptureHeight : (band_ + 1) * rows}, noise);
        band_ = (band_ + 1) % kNoiseBands;
    }
    mover_ = DrawMover(out, seconds);
    if (captionWrites_.empty() || captionClock_ != clock) {
        SyntheticCanvas canvas(out);
        captionWrites_.clear();
        canvas.RecordWrites(&captionWrites_);
        DrawCaptions(canvas, clock);
        captions_ = {canvas.TouchedTop(), canvas.TouchedBottom()};
        captionClock_ = clock;
    } else {
        SyntheticCanvas::Replay(out, captionWrites_);
    }
    return out;
}

}  // namespace plat
