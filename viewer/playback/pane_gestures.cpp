/*
 * Turns a left-button release into one of three results: a swap with the pane under the point,
 * nothing for a free entry, or the pressed file moved to entry 0 with the layout toggled between
 * one pane and the saved count.
 */
#include "viewer/playback/pane_gestures.h"

PaneGesture FinishPaneGesture(CPlaybackManager& manager, int source, int x, int y, PaneViewState& view) {
    if (source < 0 || source >= CPlaybackManager::kEntries) return PaneGesture::kNone;
    const int target = manager.EntryAt(x, y);
    // A release over the pressed pane itself counts as a click, not a drop.
    if (target >= 0 && target != source) {
        manager.SwapFiles(source, target);
        return PaneGesture::kSwapped;
    }
    if (!manager.Entry(source).reader) return PaneGesture::kNone;
    manager.SwapFiles(source, 0);
    // The saved count 0 at start has no layout, so a first click there keeps one pane.
    if (view.paneCount == 1) {
        // Nothing to go back to (the files were opened into one pane): stay alone.
        const int back = LayoutForPaneCount(view.savedPaneCount) ? view.savedPaneCount : 1;
        view.savedPaneCount = 1;
        view.paneCount = back;
    } else {
        view.savedPaneCount = view.paneCount;
        view.paneCount = 1;
    }
    // Both branches leave paneCount at 1 or at a count some layout has, so the id passed is never
    // 0.
    manager.SetLayout(LayoutForPaneCount(view.paneCount));
    return PaneGesture::kNewLayout;
}
