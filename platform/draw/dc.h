#pragma once
// A drawing context over a surface or a window being painted: the handful of operations the
// programs draw with (filled rectangles, text in a rectangle, 24-bit pictures, raster masks).
// No Qt type appears here.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/draw/geometry.h"

namespace plat {

class Surface;
struct Picture24;

// Text placement in DrawText.
enum DrawTextFlags : uint32_t {
    DT_LEFT = 0x0,
    DT_CENTER = 0x1,
    DT_RIGHT = 0x2,
    DT_VCENTER = 0x4,
    DT_BOTTOM = 0x8,
    DT_SINGLELINE = 0x20,
    DT_NOCLIP = 0x100,
};

enum BkMode { TRANSPARENT = 1, OPAQUE = 2 };

// How a picture combines with what is there.
enum class RasterOp { Copy, And, Or };

// A font by face name and pixel height; "Microsoft Sans Serif" and "MS Sans Serif" become
// DejaVu Sans. Width 0 keeps the face's own proportions.
struct Font {
    std::string face = "DejaVu Sans";
    int height = 13;
    int width = 0;
    int weight = 400;  // 400 normal, 700 bold
};

class Dc {
public:
    // Draws on a surface (for example a back buffer, under its lock).
    explicit Dc(Surface& surface);
    ~Dc();
    Dc(const Dc&) = delete;
    Dc& operator=(const Dc&) = delete;

    void FillSolidRect(const Rect& r, COLORREF colour);
    void FrameRect(const Rect& r, COLORREF colour);
    void Line(Point from, Point to, COLORREF colour, int width = 1);

    void SelectFont(const Font& font);
    COLORREF SetTextColor(COLORREF colour);
    COLORREF SetBkColor(COLORREF colour);
    int SetBkMode(int mode);
    // Text in the rectangle; with OPAQUE the whole rectangle is filled with the background
    // colour first. Text is UTF-8.
    void DrawText(const std::string& text, const Rect& r, uint32_t flags);
    void TextOut(int x, int y, const std::string& text);
    // Single-line text in the text colour with a one-pixel `outline` round every glyph, so it
    // reads over any picture; placed in `r` by DT_LEFT, DT_CENTER or DT_RIGHT (top aligned)
    // and clipped to it. The background mode is not used. Rendered texts are kept and reused,
    // for the same few texts come with every frame.
    void DrawOutlinedText(const std::string& text, const Rect& r, uint32_t flags, COLORREF outline);
    Size GetTextExtent(const std::string& text);
    // The same pixels as DrawText in TRANSPARENT mode, for the few texts that come over
    // every frame of a picture: each is rendered once and kept, then blended in one step.
    // Returns the rectangle that holds every pixel it may have changed.
    Rect DrawFrameText(const std::string& text, const Rect& r, uint32_t flags);
    // The rectangle DrawFrameText would return for the same text now, drawing nothing: so a
    // caller can tell whether the text drawn last time is in the same place.
    Rect FrameTextArea(const std::string& text, const Rect& r, uint32_t flags);

    // Bottom-up BGR rows (a 24-bit DIB) of `width` x `height`, drawn at `dest` (stretched to
    // its size).
    void StretchDib(const Rect& dest, int width, int height, const uint8_t* dib, RasterOp op = RasterOp::Copy);
    // Top-down RGB rows of `width` x `height`, each `stride` bytes after the one before (a
    // window of a larger picture has the larger one's), drawn at `dest` (stretched to its
    // size) with the same pixels StretchDib gives the same picture as a DIB.
    void StretchRgb(const Rect& dest, int width, int height, const uint8_t* rgb, int stride);
    // Top-down RGB rows at (x, y), unscaled.
    void DrawRgb(int x, int y, int width, int height, const uint8_t* rgb, RasterOp op = RasterOp::Copy);

    // A whole surface at (x, y).
    void DrawSurface(int x, int y, const Surface& surface, RasterOp op = RasterOp::Copy);

    // Limits drawing to `r` (empty: no limit).
    void SetClipRect(const Rect& r);
    // The part that needs painting: while a window paints, the rectangle around what was
    // invalidated; an empty rectangle stands for no limit.
    Rect GetClipBox() const;

    struct Impl;
    // For the window layer: a context over a painter it owns.
    explicit Dc(std::unique_ptr<Impl> impl);
    Impl& impl() { return *impl_; }

private:
    bool StretchDibFast(const Rect& dest, int width, int height, const uint8_t* dib, RasterOp op);
    bool StretchFast(const Rect& dest, const Picture24& picture);
    // DrawFrameText, or with `draw` false only what it would return.
    Rect FrameText(const std::string& text, const Rect& r, uint32_t flags, bool draw);

    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
