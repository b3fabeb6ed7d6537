#pragma once
// The viewer's full-screen mode without a display mode switch: a borderless window over the
// whole screen showing the 640x480 video area at the largest whole scale, black around it.
// Mouse actions on it reach the viewer dialog as if made on its video area.
#include <memory>

#include "platform/draw/back_buffer.h"
#include "platform/draw/geometry.h"

class QWidget;

namespace plat {
class Wnd;
}

namespace okarin {

class FullScreenView {
public:
    // `dialog` gets the mouse actions in its client coordinates (video origin `origin`).
    FullScreenView(plat::Wnd& dialog, plat::BackBuffer& buffer, plat::Point origin);
    ~FullScreenView();
    FullScreenView(const FullScreenView&) = delete;
    FullScreenView& operator=(const FullScreenView&) = delete;

    // The video area on a screen of that size: the largest whole scale that fits, centred.
    static plat::Rect VideoRect(int screenWidth, int screenHeight);
    // The window (for tests and screenshots).
    plat::Rect Geometry() const;
    QWidget* widget() const;

    class Widget;

private:
    std::unique_ptr<Widget> widget_;
};

}  // namespace okarin
