#pragma once
// What a pane of the video surface shows, so that the next frame of the same recording draws
// again only what changed: the blocks of the picture its record replaced and the texts drawn
// over the last frame. Everything else on the surface is already the new frame's. Stretching
// a rectangle of the pane gives the pixels that stretching the whole pane gives there.
#include <array>
#include <cstdint>
#include <vector>

#include "platform/draw/geometry.h"

class CQd10Reader;

// What decides a pane's pixels besides its picture and texts.
struct PaneView {
    uint64_t surfaceClears = 0;  // how often the surface was cleared
    plat::Rect pane;             // on the surface
    int zoomX = 0, zoomY = 0, zoomWidth = 0, zoomHeight = 0;  // the part of the picture shown
    bool operator==(const PaneView&) const = default;
};

class PaneRepaint {
public:
    static constexpr int kTexts = 3;

    // The rectangles of the pane to draw again for the picture of `reader`'s last read, into
    // `dirty`; false when the whole pane must be drawn (another view, another recording, a
    // picture whose changes the reader does not know, or one that changed nearly everywhere).
    bool Plan(const PaneView& view, const CQd10Reader& reader, std::vector<plat::Rect>* dirty) const;
    // The pane now shows read `read` (0: a picture no read describes, an adjusted one) in
    // `view`, with texts over these rectangles.
    void Drawn(const PaneView& view, uint64_t read, const std::array<plat::Rect, kTexts>& texts);
    // Whatever the surface shows there is no longer known.
    void Forget() { read_ = 0; }

private:
    PaneView view_;
    uint64_t read_ = 0;
    std::array<plat::Rect, kTexts> texts_{};
};
