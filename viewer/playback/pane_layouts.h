#pragma once
// The eight pane layouts of the viewer's 640x480 video area, by the id of their button, in
// the main window's client coordinates.
#include <cstddef>
#include <span>

struct PaneRect {
    int x, y, width, height;
};

inline constexpr int kFirstLayoutId = 234;
inline constexpr int kLastLayoutId = 241;
inline constexpr int kMostPanes = 16;

// The pane rectangles of a layout in entry order; empty for an id that is no layout.
std::span<const PaneRect> LayoutPanes(int layoutId);
// The layout that shows `files` open files (1 .. 16); 234 below, 241 above.
int LayoutForFileCount(int files);
// The layout with exactly `panes` panes; 0 when none has that many.
int LayoutForPaneCount(int panes);
