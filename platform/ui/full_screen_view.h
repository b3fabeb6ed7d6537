#pragma once
// A borderless window over a whole screen that shows a back buffer's picture at the largest
// whole-number scale, centred, black around it (no change of the screen's mode). It repaints
// what workers marked dirty at most every 40 ms, scaled as it is shown. Mouse events go to a
// target window as if they had come on the target's own view of the picture. Other windows
// can be shown inside it: window managers stack a full-screen window above every "always on
// top" window of the desktop, but never above its own children.
#include <memory>
#include <vector>

#include "platform/draw/geometry.h"

class QWidget;

namespace plat {

class BackBuffer;
class Wnd;

class FullScreenView {
public:
    // `buffer` and `target` must outlive the view; `origin` is where the target shows the
    // picture's top left corner in its client area. While the view lives, the target's
    // message boxes, file dialogs and menus show over the view.
    FullScreenView(BackBuffer& buffer, Wnd& target, Point origin);
    // Lets go of the windows shown inside and ends the view; safe from one of the view's own
    // mouse handlers (a right click that leaves full screen).
    ~FullScreenView();
    FullScreenView(const FullScreenView&) = delete;
    FullScreenView& operator=(const FullScreenView&) = delete;

    // Covers the whole screen `near` is on (the primary screen when it has none), in front,
    // with the keyboard; the pointer goes to the screen's top left corner, out of the way.
    // The geometry is set as well as the state: without a window manager nobody acts on the
    // state, and the view would open small at the corner of the screen.
    void Show(const Wnd& near);

    // Where a 640x480 picture lies on a screen of that size: the largest whole scale that
    // fits (1 on a smaller screen), centred.
    static Rect PictureRect(int screenWidth, int screenHeight);

    // Shows the top-level window `child` inside the view, its top left at `at`, above the
    // picture. It stays a window of its own kind otherwise (its handlers, its timers).
    void Embed(Wnd& child, Point at);
    // Hides `child` and makes it a top-level window again.
    void Release(Wnd& child);

    // For the layer and for tests.
    QWidget* widget() const;

private:
    class View;
    struct Embedded;
    Wnd& target_;
    View* view_;  // ends through the loop: it may be inside one of its own handlers
    std::vector<std::unique_ptr<Embedded>> embedded_;
};

}  // namespace plat
