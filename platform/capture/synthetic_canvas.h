#pragma once
// Drawing on a 320x240 picture in the programs' frame layout (bottom-up rows of blue,
// green, red) with top-down coordinates, plus a simple perspective camera, so the synthetic
// scenes can be described as boxes and walls in metres.
#include <cstdint>
#include <vector>

#include "platform/capture/capture_device.h"

namespace plat {

struct SceneRgb {
    int r, g, b;
};

// One pixel a drawing wrote: its byte offset in the picture and its colour as stored.
struct PixelWrite {
    uint32_t offset;
    uint8_t b, g, r;
};

struct Point3 {
    double x, y, z;  // metres: x right, y up, z away from the camera
};

class SyntheticCanvas {
public:
    explicit SyntheticCanvas(uint8_t* dib) : dib_(dib) {}

    // Notes every pixel written from now on in `writes` (null: no longer), so a drawing that
    // comes again unchanged can be replayed without being drawn.
    void RecordWrites(std::vector<PixelWrite>* writes) { writes_ = writes; }
    static void Replay(uint8_t* dib, const std::vector<PixelWrite>& writes);

    // Rows [top, bottom) (top-down) that drawing has touched; empty when none was.
    int TouchedTop() const { return touchedTop_; }
    int TouchedBottom() const { return touchedBottom_; }

    void Put(int x, int y, SceneRgb c);
    void FillRect(int x0, int y0, int x1, int y1, SceneRgb c);  // [x0, x1) x [y0, y1), clipped
    void FillEllipse(double cx, double cy, double rx, double ry, SceneRgb c);
    // Convex polygon in screen pixels, clipped to the picture.
    void FillPolygon(const double* xs, const double* ys, int n, SceneRgb c);
    void VerticalGradient(int y0, int y1, SceneRgb top, SceneRgb bottom);

    // Perspective: camera at (0, height, 0) looking along +z, tilted down by `pitch` radians.
    // `mirror` shows the scene flipped left to right.
    void SetCamera(double height, double pitch, bool mirror = false, double focal = 210.0);
    // Screen position of a world point; false when it lies behind the near plane.
    bool Project(const Point3& p, double* sx, double* sy) const;
    // A world quadrilateral (corners in order), shaded by its distance.
    void FillQuad3(const Point3& a, const Point3& b, const Point3& c, const Point3& d, SceneRgb colour);
    // An axis-aligned box seen from the camera: the faces that point towards it.
    void FillBox3(const Point3& lo, const Point3& hi, SceneRgb colour);
    // Distance fading: colours darken towards `fog` with distance (0 disables).
    void SetFog(double distance, SceneRgb fog) {
        fogDistance_ = distance;
        fog_ = fog;
    }
    SceneRgb Shade(SceneRgb c, double z, double factor = 1.0) const;

private:
    void Touch(int top, int bottom) {
        if (top < touchedTop_) touchedTop_ = top;
        if (bottom > touchedBottom_) touchedBottom_ = bottom;
    }

    uint8_t* dib_;
    int touchedTop_ = kCaptureHeight, touchedBottom_ = 0;
    std::vector<PixelWrite>* writes_ = nullptr;
    double camHeight_ = 1.6, cosPitch_ = 1, sinPitch_ = 0, focal_ = 210.0, xSign_ = 1;
    double fogDistance_ = 0;
    SceneRgb fog_{0, 0, 0};
};

SceneRgb Mix(SceneRgb a, SceneRgb b, double t);

}  // namespace plat
