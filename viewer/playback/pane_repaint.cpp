/*
 * Drawn records a pane's view, read and text rectangles, and Plan compares the next frame against
 * them to list only the changed parts.
 */
#include "viewer/playback/pane_repaint.h"

#include "lib/codec/changed_block_rects.h"
#include "lib/dayfiles/qd10_reader.h"

bool PaneRepaint::Plan(const PaneView& view, const CQd10Reader& reader, std::vector<plat::Rect>* dirty) const {
    // A read of 0, or a view with another clear count, pane or zoom, leaves the surface's pixels
    // unknown.
    if (read_ == 0 || !(view == view_)) return false;
    uint8_t changed[kBlockMapBytes];
    if (!reader.ChangedSince(read_, changed)) return false;
    dirty->clear();
    // Texts lay over the old frame, so where they stood must be drawn again.
    for (const plat::Rect& t : texts_) {
        const plat::Rect r = t.Intersect(view.pane);
        if (!r.IsEmpty()) dirty->push_back(r);
    }
    return ChangedBlockRects(view.pane, {view.zoomX, view.zoomY, view.zoomWidth, view.zoomHeight}, changed, dirty);
}

void PaneRepaint::Drawn(const PaneView& view, uint64_t read, const std::array<plat::Rect, kTexts>& texts) {
    view_ = view;
    read_ = read;
    texts_ = texts;
}
