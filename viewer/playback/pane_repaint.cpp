#include "viewer/playback/pane_repaint.h"

#include <algorithm>

#include "lib/codec/frame_codec_header.h"
#include "lib/dayfiles/qd10_reader.h"

namespace {

// Floor and ceiling of a / b for b > 0.
int FloorDiv(int64_t a, int64_t b) { return static_cast<int>(a >= 0 ? a / b : -((-a + b - 1) / b)); }
int CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

}  // namespace

bool ChangedBlockRects(const PaneView& view, const uint8_t* changedMap, std::vector<plat::Rect>* rects) {
    const plat::Rect& pane = view.pane;
    const int w = pane.Width(), h = pane.Height();
    if (w <= 0 || h <= 0 || view.zoomWidth <= 0 || view.zoomHeight <= 0) return false;
    int set = 0;
    for (int i = 0; i < kBlockMapBytes; ++i) set += __builtin_popcount(changedMap[i]);
    if (set * 2 > kBlockCount) return false;
    const auto isSet = [&](int block) { return (changedMap[block >> 3] >> (block & 7)) & 1; };

    // A destination column shows source column floor(dx * zoomWidth / w) (two from 2dx when
    // halving): source columns [s0, s1) land within [floor(s0 * w / zw), ceil(s1 * w / zw)),
    // and one pixel more on each side covers every rounding.
    const auto across = [&](int s0, int s1, int z, int size) {
        return std::pair{FloorDiv(int64_t{s0} * size, z) - 1, CeilDiv(int64_t{s1} * size, z) + 1};
    };
    constexpr int kRowBytes = kBlocksAcross / 8;
    static_assert(kBlocksAcross % 8 == 0);
    for (int by = 0; by < kBlocksDown; ++by) {
        const uint8_t* row = changedMap + by * kRowBytes;
        if (std::all_of(row, row + kRowBytes, [](uint8_t b) { return b == 0; })) continue;
        const auto [top, bottom] = across(by * kBlockSize - view.zoomY, (by + 1) * kBlockSize - view.zoomY,
                                          view.zoomHeight, h);
        for (int bx = 0; bx < kBlocksAcross;) {
            if (!isSet(by * kBlocksAcross + bx)) {
                ++bx;
                continue;
            }
            const int first = bx;
            while (bx < kBlocksAcross && isSet(by * kBlocksAcross + bx)) ++bx;
            const auto [left, right] = across(first * kBlockSize - view.zoomX, bx * kBlockSize - view.zoomX,
                                              view.zoomWidth, w);
            const plat::Rect r =
                plat::Rect{pane.left + left, pane.top + top, pane.left + right, pane.top + bottom}.Intersect(pane);
            if (!r.IsEmpty()) rects->push_back(r);
        }
    }
    return true;
}

bool PaneRepaint::Plan(const PaneView& view, const CQd10Reader& reader, std::vector<plat::Rect>* dirty) const {
    if (read_ == 0 || !(view == view_)) return false;
    uint8_t changed[kBlockMapBytes];
    if (!reader.ChangedSince(read_, changed)) return false;
    dirty->clear();
    for (const plat::Rect& t : texts_) {
        const plat::Rect r = t.Intersect(view.pane);
        if (!r.IsEmpty()) dirty->push_back(r);
    }
    return ChangedBlockRects(view, changed, dirty);
}

void PaneRepaint::Drawn(const PaneView& view, uint64_t read, const std::array<plat::Rect, kTexts>& texts) {
    view_ = view;
    read_ = read;
    texts_ = texts;
}
