#pragma once
// What a left-button release over the panes does: dropping a pane on another exchanges
// their files; a click (or a drop outside the other panes) brings that file to the first
// pane and toggles between it alone and the layout before. Qt-free.
#include "viewer/playback/playback_manager.h"

struct PaneViewState {
    int paneCount = 0;       // panes of the layout in force
    int savedPaneCount = 0;  // the layout to go back to from the single pane
};

enum class PaneGesture {
    kNone,       // nothing changed
    kSwapped,    // two files exchanged panes: redraw the panes
    kNewLayout,  // the layout changed: clear the video area, then redraw
};

// `source` is the entry pressed (-1 for none); (x, y) the release point in client
// coordinates. Not called while zoom is engaged.
PaneGesture FinishPaneGesture(CPlaybackManager& manager, int source, int x, int y, PaneViewState& view);
