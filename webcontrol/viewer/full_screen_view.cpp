/*
 * FullScreenView owns a frameless, always-on-top Qt widget that covers the dialog's screen, or the
 * primary screen. A 40 ms timer repaints the whole widget from the shared back buffer, scaled into
 * VideoRect. Mouse presses and releases are mapped back into the dialog's coordinates with the
 * same scale and handed to the dialog's handlers. The destructor hides the widget and leaves
 * deleting it to the event loop.
 */
#include "full_screen_view.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <mutex>

#include "platform/draw/surface.h"
#include "platform/ui/wnd.h"

namespace okarin {

class FullScreenView::Widget : public QWidget {
public:
    Widget(plat::Wnd& dialog, plat::BackBuffer& buffer, plat::Point origin)
        : dialog_(dialog), buffer_(buffer), origin_(origin) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // The dialog's own repaint takes the buffer's changes; this view repaints on its own
        // clock, whole, which at 25 a second costs one scaled copy of the area.
        repaint_.setInterval(40);
        QObject::connect(&repaint_, &QTimer::timeout, this, [this] { update(); });
        repaint_.start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const plat::Rect v = VideoRect(width(), height());
        p.fillRect(rect(), Qt::black);
        // The buffer's lock is taken only for the copy, after the black fill, so the renderer
        // drawing into the buffer is held up for the shortest time.
        std::lock_guard<std::mutex> hold(buffer_.lock());
        p.drawImage(QRect(v.left, v.top, v.Width(), v.Height()), buffer_.surface().image());
    }
    void mousePressEvent(QMouseEvent* e) override {
        const plat::Point at = ToDialog(e->position().toPoint());
        if (e->button() == Qt::LeftButton) dialog_.OnLButtonDown(plat::MK_LBUTTON, at);
        if (e->button() == Qt::RightButton) dialog_.OnRButtonDown(plat::MK_RBUTTON, at);
        if (e->button() == Qt::MiddleButton) dialog_.OnMButtonDown(plat::MK_MBUTTON, at);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        const plat::Point at = ToDialog(e->position().toPoint());
        // The dialog may end this view from inside the handler: nothing of it is used after.
        if (e->button() == Qt::LeftButton) dialog_.OnLButtonUp(0, at);
        else if (e->button() == Qt::RightButton) dialog_.OnRButtonUp(0, at);
        else if (e->button() == Qt::MiddleButton) dialog_.OnMButtonUp(0, at);
    }

private:
    plat::Point ToDialog(QPoint q) const {
        const plat::Rect v = VideoRect(width(), height());
        // The whole factor that VideoRect chose is recovered from the rectangle's width. For
        // example, on 1920x1080, v is 1280x960 at (320, 60) with scale 2. A press at (960, 540)
        // then maps to (320, 240) plus origin_.
        const int scale = std::max(1, v.Width() / 640);
        return {(q.x() - v.left) / scale + origin_.x, (q.y() - v.top) / scale + origin_.y};
    }

    plat::Wnd& dialog_;
    plat::BackBuffer& buffer_;
    plat::Point origin_;
    QTimer repaint_;
};

FullScreenView::FullScreenView(plat::Wnd& dialog, plat::BackBuffer& buffer, plat::Point origin)
    : widget_(std::make_unique<Widget>(dialog, buffer, origin)) {
    // If no screen is found at all, the widget keeps its default geometry before going full
    // screen.
    QScreen* screen = dialog.widget() ? dialog.widget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) widget_->setGeometry(screen->geometry());
    widget_->showFullScreen();
    widget_->raise();
    widget_->activateWindow();
}

FullScreenView::~FullScreenView() {
    // Deleted from the loop: the view may be inside its own mouse handler now.
    widget_->hide();
    // release() stops the unique_ptr from deleting the widget at once; deleteLater deletes it when
    // control returns to the loop.
    widget_.release()->deleteLater();
}

plat::Rect FullScreenView::VideoRect(int screenWidth, int screenHeight) {
    // The scale is at least 1. So on a screen smaller than 640x480, such as 640x400, the unscaled
    // area is kept with a negative top (-40 there) and is clipped.
    const int scale = std::max(1, std::min(screenWidth / 640, screenHeight / 480));
    const int w = 640 * scale, h = 480 * scale;
    const int left = (screenWidth - w) / 2, top = (screenHeight - h) / 2;
    return {left, top, left + w, top + h};
}

QWidget* FullScreenView::widget() const { return widget_.get(); }

plat::Rect FullScreenView::Geometry() const {
    const QRect g = widget_->geometry();
    return {g.x(), g.y(), g.x() + g.width(), g.y() + g.height()};
}

}  // namespace okarin
