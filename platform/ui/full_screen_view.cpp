/*
 * Shows a back buffer's picture full screen through the private View widget and hands its mouse
 * input to a target window. View polls the buffer's dirty rectangle every 40 ms under the buffer's
 * lock. It turns that rectangle into a screen rectangle at the whole-number scale PictureRect
 * chooses and repaints only that area. paintEvent maps the update rectangle back to buffer pixels,
 * and mouse positions go the other way: from screen to picture, then to the target's client
 * coordinates through origin. FullScreenView owns the widget and records each window it embeds
 * with its former parent and flags. Its destructor puts those windows back, detaches the widget
 * from buffer and target, and deletes it either at once or later, depending on whether a target
 * handler is running.
 */
#include "platform/ui/full_screen_view.h"

#include <algorithm>
#include <mutex>

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QWidget>

#include "platform/draw/back_buffer.h"
#include "platform/ui/wnd.h"

namespace plat {

namespace {
constexpr int kPictureWidth = 640;
constexpr int kPictureHeight = 480;
}  // namespace

class FullScreenView::View final : public QWidget {
public:
    // Repaints come only from the timer polling the buffer's dirty area. WA_OpaquePaintEvent lets
    // Qt skip erasing, because paintEvent paints every pixel it is asked for, with black outside
    // the picture.
    View(BackBuffer& buffer, Wnd& target, Point origin) : buffer_(&buffer), target_(&target), origin_(origin) {
        setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        setAttribute(Qt::WA_OpaquePaintEvent);
        // Mouse tracking makes moves arrive without a button held, so the target also gets moves
        // while no button is down.
        setMouseTracking(true);
        repaint_.setInterval(40);
        QObject::connect(&repaint_, &QTimer::timeout, this, [this] { RepaintChanged(); });
        repaint_.start();
    }

    // From now on nothing reaches the buffer or the target: both may go before the widget.
    void Detach() {
        // Stopping the timer keeps RepaintChanged from running again; paintEvent and Call check
        // the null pointers instead.
        repaint_.stop();
        buffer_ = nullptr;
        target_ = nullptr;
    }
    // A handler of the target is running from one of this widget's events.
    bool InHandler() const { return handlers_ > 0; }

protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        const QRect v = PictureArea();
        const QRect part = e->rect().intersected(v);
        // When the update rectangle reaches past the picture, the whole rectangle is blackened
        // first and the picture is drawn over the part inside it.
        if (part != e->rect()) p.fillRect(e->rect(), Qt::black);
        if (part.isEmpty() || !buffer_) return;
        // Only the changed part of the buffer, scaled by the whole number the view uses.
        const int scale = Scale(v);
        // The start rounds down and the size rounds up to whole buffer pixels. Example: at scale 2
        // with the picture at x 0, part x 3 width 3 gives source x 1 width 2, which is drawn at
        // screen x 2 width 4.
        const QRect source((part.x() - v.x()) / scale, (part.y() - v.y()) / scale,
                           (part.width() + scale - 1) / scale, (part.height() + scale - 1) / scale);
        const QRect target(v.x() + source.x() * scale, v.y() + source.y() * scale, source.width() * scale,
                           source.height() * scale);
        // The lock keeps workers from writing the image while it is drawn, and it is held only for
        // the draw.
        std::lock_guard<std::mutex> hold(buffer_->lock());
        p.drawImage(target, buffer_->surface().image(), source);
    }
    void mousePressEvent(QMouseEvent* e) override { Forward(e, true); }
    void mouseReleaseEvent(QMouseEvent* e) override { Forward(e, false); }
    void mouseMoveEvent(QMouseEvent* e) override {
        const Point p = ToTarget(e->position().toPoint());
        Call([&](Wnd& t) { t.OnMouseMove(0, p); });
    }
    void mouseDoubleClickEvent(QMouseEvent* e) override {
        const Point p = ToTarget(e->position().toPoint());
        // Only right double clicks reach the target; double clicks of other buttons are dropped.
        if (e->button() == Qt::RightButton) Call([&](Wnd& t) { t.OnRButtonDblClk(0, p); });
    }

private:
    QRect PictureArea() const {
        // This is the same rectangle PictureRect gives for the widget's current size, so painting,
        // dirty mapping and mouse mapping all agree.
        const Rect r = PictureRect(width(), height());
        return QRect(r.left, r.top, r.Width(), r.Height());
    }
    // The scale is recovered from the picture's width. On 1920x1080, PictureRect picks min(3, 2) =
    // 2, so the area is 1280 wide and 1280 / 640 gives 2 back.
    static int Scale(const QRect& area) { return std::max(1, area.width() / kPictureWidth); }

    void RepaintChanged() {
        if (!buffer_) return;
        Rect dirty;
        {
            std::lock_guard<std::mutex> hold(buffer_->lock());
            // Taking the dirty rectangle clears it under the lock, so each change is repainted
            // once; update is called after the lock is released.
            dirty = buffer_->TakeDirtyLocked();
        }
        if (dirty.IsEmpty()) return;
        const QRect v = PictureArea();
        const int scale = Scale(v);
        // From buffer to screen: dirty left 10 at scale 2, with the picture at x 320, becomes
        // screen x 340.
        update(QRect(v.x() + dirty.left * scale, v.y() + dirty.top * scale, dirty.Width() * scale,
                     dirty.Height() * scale));
    }
    Point ToTarget(QPoint q) const {
        const QRect v = PictureArea();
        const int scale = Scale(v);
        // From screen to target: screen x 345, with the picture at 320 and scale 2, gives 25 / 2 =
        // 12, plus origin.x.
        return {(q.x() - v.x()) / scale + origin_.x, (q.y() - v.y()) / scale + origin_.y};
    }
    template <class F>
    void Call(F&& handler) {
        if (!target_) return;
        // The counter tells the destructor whether a handler is running, so a handler that
        // destroys the FullScreenView does not free this widget inside its own event.
        ++handlers_;
        handler(*target_);
        --handlers_;
    }
    // Press and release share one mapping; the button picks the target's handler and down picks
    // the down or up variant.
    void Forward(QMouseEvent* e, bool down) {
        const Point p = ToTarget(e->position().toPoint());
        Call([&](Wnd& t) {
            switch (e->button()) {
                case Qt::LeftButton: down ? t.OnLButtonDown(0, p) : t.OnLButtonUp(0, p); break;
                case Qt::RightButton: down ? t.OnRButtonDown(0, p) : t.OnRButtonUp(0, p); break;
                case Qt::MiddleButton: down ? t.OnMButtonDown(0, p) : t.OnMButtonUp(0, p); break;
                default: break;
            }
        });
    }

    // Cleared by Detach; paintEvent, RepaintChanged and Call each check for null before use.
    BackBuffer* buffer_;
    Wnd* target_;
    // Where the target's client area shows the picture's top left corner; it is added to every
    // mapped point.
    Point origin_;
    QTimer repaint_;
    // The depth of running target handlers; nested events can raise it above 1.
    int handlers_ = 0;
};

// One record per window moved into the view, holding the parent and flags it had, so Release and
// the destructor can put it back.
struct FullScreenView::Embedded {
    Wnd* child;
    QPointer<QWidget> widget;  // the child's window may end while it is inside
    QWidget* ownParent;
    Qt::WindowFlags ownFlags;
};

FullScreenView::FullScreenView(BackBuffer& buffer, Wnd& target, Point origin)
    : target_(target), view_(new View(buffer, target, origin)) {
    // Tells the target the view covers it; the destructor reverses this before anything else.
    target_.SetCoveredBy(view_);
}

FullScreenView::~FullScreenView() {
    target_.SetCoveredBy(nullptr);
    // Windows still inside go back to their old parents and flags. Windows whose widget already
    // ended were cleared by QPointer and are skipped.
    for (const auto& e : embedded_) {
        if (!e->widget) continue;
        e->widget->hide();
        e->widget->setParent(e->ownParent, e->ownFlags);
    }
    // The widget is detached before it is hidden, so nothing it does from here on reaches the
    // buffer or the target.
    view_->Detach();
    view_->hide();
    // A right click that leaves full screen ends the view from inside its own event: the
    // widget goes once that event is done.
    if (view_->InHandler())
        view_->deleteLater();
    else
        delete view_;
}

void FullScreenView::Show(const Wnd& near) {
    // A window with no widget, or a widget with no screen, falls back to the primary screen. With
    // no screen at all, the view is only set to full screen.
    QScreen* screen = near.widget() ? near.widget()->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        view_->setScreen(screen);
        view_->setGeometry(screen->geometry());
    }
    view_->showFullScreen();
    view_->raise();
    view_->activateWindow();
    if (screen) QCursor::setPos(screen, screen->geometry().topLeft());
}

Rect FullScreenView::PictureRect(int screenWidth, int screenHeight) {
    // Example: 1920x1080 gives min(3, 2) = 2, a 1280x960 picture at (320, 60). An 800x400 screen
    // gives scale 1, left 80 and top -40.
    const int scale = std::max(1, std::min(screenWidth / kPictureWidth, screenHeight / kPictureHeight));
    const int w = kPictureWidth * scale, h = kPictureHeight * scale;
    const int left = (screenWidth - w) / 2, top = (screenHeight - h) / 2;
    return {left, top, left + w, top + h};
}

void FullScreenView::Embed(Wnd& child, Point at) {
    QWidget* w = child.widget();
    if (!w) return;
    // Embedding the same window twice only moves it, and the first record keeps its real former
    // parent.
    if (w->parentWidget() != view_) {
        embedded_.push_back(std::make_unique<Embedded>(Embedded{&child, w, w->parentWidget(), w->windowFlags()}));
        w->setParent(view_);
    }
    const Rect r = child.GetWindowRect();
    child.MoveWindow({at.x, at.y, at.x + r.Width(), at.y + r.Height()});
    child.ShowWindow(SW_SHOW);
    // Raising puts the window above the picture and above any window embedded earlier.
    w->raise();
}

void FullScreenView::Release(Wnd& child) {
    auto it = std::find_if(embedded_.begin(), embedded_.end(), [&](const auto& e) { return e->child == &child; });
    if (it == embedded_.end()) return;
    // A window whose widget already ended is only forgotten.
    if (QWidget* w = (*it)->widget) {
        child.ShowWindow(SW_HIDE);
        w->setParent((*it)->ownParent, (*it)->ownFlags);
    }
    embedded_.erase(it);
}

QWidget* FullScreenView::widget() const { return view_; }

}  // namespace plat
