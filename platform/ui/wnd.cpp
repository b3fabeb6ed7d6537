/*
 * Bridges each Wnd to its private Qt widget: Wnd::Events turns the widget's paint, mouse, key,
 * close, tooltip and leave events into the virtual handlers, and the Wnd calls act on the widget
 * whenever one is attached. Per-window extras (timers, the UI poster, an attached back buffer and
 * its flush timer, the covering widget) sit in State, which exists only while a widget is
 * attached. A process-wide list of ModalRun objects, outermost first, lets DestroyWindow cancel
 * modals opened inside a window. The window then ends later, from the event loop, once the last of
 * those runs has been destroyed.
 */
#include "platform/ui/wnd.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QRegion>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QToolTip>
#include <algorithm>

#include "platform/draw/back_buffer.h"
#include "platform/draw/dc_impl.h"
#include "platform/draw/surface.h"
#include "platform/loop/timer_set.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/paint_count.h"
#include "platform/ui/virtual_keys.h"
#include "platform/ui/wnd_widget.h"
#include "platform/ui/x11_window.h"

namespace plat {

namespace {
// Raised by one at the end of each Events::Paint, after OnPaint; PaintsDone reads it.
uint64_t g_paintsDone = 0;  // UI thread only
}  // namespace

uint64_t PaintsDone() { return g_paintsDone; }

struct Wnd::State {
    // AttachWidget makes State and DetachWidget or WidgetDeleted reset it, so every call that uses
    // timers, poster or buffer first tests state_.
    explicit State(Wnd* w) : timers([w](uint32_t id) { w->OnTimer(id); }) {}
    TimerSet timers;
    UiPoster poster;  // closed when the window is destroyed
    BackBuffer* buffer = nullptr;
    Point bufferOrigin;
    std::unique_ptr<QTimer> bufferTimer;
    // A QPointer turns null when the covering widget is deleted, so ModalParentWidget falls back
    // to this window's own widget.
    QPointer<QWidget> cover;
};

// The pointer is copied into the posted call; delivery goes through the window's poster, which is
// closed when its widget goes.
void CommandPoster::Post(int commandId) const {
    Wnd* target = target_;
    if (!target) return;  // made for no window
    poster_.Post([target, commandId] { target->OnCommand(commandId); });
}

namespace {

// Modal runs of the UI thread, outermost first: nested loops end in the reverse order.
std::vector<ModalRun*>& Runs() {
    static std::vector<ModalRun*> runs;
    return runs;
}

}  // namespace

// A run started while its owner or any ancestor waits to be destroyed starts cancelled without
// calling `cancel`, so the opener must check Cancelled() before showing anything.
ModalRun::ModalRun(Wnd* owner, std::function<void()> cancel) : owner_(owner), cancel_(std::move(cancel)) {
    for (Wnd* w = owner_; w; w = w->parent_)
        if (w->destroyPending_) cancelled_ = true;
    Runs().push_back(this);
}

ModalRun::~ModalRun() {
    auto& runs = Runs();
    // The run leaves the list first, so the waiting test below does not count the run itself.
    runs.erase(std::remove(runs.begin(), runs.end(), this), runs.end());
    // A window that waited for this run ends now, from the loop, once the code that opened
    // the modal has returned.
    for (Wnd* w = owner_; w; w = w->parent_) {
        // Each pending window up the owner chain is considered; a null owner, set by ~Wnd, skips
        // the loop.
        if (!w->destroyPending_ || !w->state_) continue;
        bool waiting = false;
        for (ModalRun* r : runs)
            if (w->Contains(r->owner_)) waiting = true;
        if (waiting) continue;
        // Posted rather than called here: the code that opened the modal is still on the stack and
        // must return into a live object.
        w->state_->poster.Post([w] {
            // Cleared first because DestroyWindow returns early while destroyPending_ is set.
            w->destroyPending_ = false;
            w->DestroyWindow();
        });
    }
}

void ModalRun::Cancel() {
    // Repeat calls do nothing, so `cancel` runs at most once.
    if (cancelled_) return;
    cancelled_ = true;
    if (cancel_) cancel_();
}

bool Wnd::Contains(const Wnd* w) const {
    // Walks up from `w`, so a window counts as containing itself.
    for (; w; w = w->parent_)
        if (w == this) return true;
    return false;
}

bool Wnd::HasModalRun() const {
    const auto& runs = Runs();
    return std::any_of(runs.begin(), runs.end(), [this](ModalRun* r) { return Contains(r->owner_); });
}

bool Wnd::CancelModalRuns() {
    auto& runs = Runs();
    // Runs are ordered outermost first, so every run after the first one inside this window is
    // nested in it, even one owned elsewhere. Example: with [A in this window, B, C], the runs are
    // cancelled in the order C, B, A.
    auto first = std::find_if(runs.begin(), runs.end(), [this](ModalRun* r) { return Contains(r->owner_); });
    if (first == runs.end()) return false;
    // Innermost first, as their loops end.
    std::vector<ModalRun*> nested(first, runs.end());
    for (auto it = nested.rbegin(); it != nested.rend(); ++it) (*it)->Cancel();
    // True as soon as one registered run lies inside this window, even if that run was already
    // cancelled.
    return true;
}

// Qt has already deleted the widget, so it is only forgotten here. OnDestroy and PostNcDestroy do
// not run, and only runs owned by this very window are cancelled.
void Wnd::WidgetDeleted() {
    widget_ = nullptr;
    capture_ = false;
    if (state_) {
        state_->poster.Close();
        state_.reset();
    }
    // Loops over a copy, since a cancel callback may end a run and so change the list.
    for (ModalRun* r : std::vector<ModalRun*>(Runs()))
        if (r->owner_ == this) r->Cancel();
    if (parent_) parent_->RemoveChild(this);
    parent_ = nullptr;
    OnWidgetLost();
}

Wnd::Wnd() = default;

Wnd::~Wnd() {
    // Modals this object owns end as cancelled and no longer point at it.
    for (ModalRun* r : std::vector<ModalRun*>(Runs())) {
        if (r->owner_ != this) continue;
        r->Cancel();
        // The run outlives this object, so its destructor must not walk a freed parent chain.
        r->owner_ = nullptr;
    }
    // The object ends before its window: drop the window without calling handlers.
    if (widget_) {
        // Child widgets go with ours; their objects must not keep pointing at them.
        for (Wnd* child : std::vector<Wnd*>(children_)) {
            // Our widget's deletion takes the child widgets with it, so each child object detaches
            // first.
            child->DetachWidget();
            child->parent_ = nullptr;
        }
        DetachWidget();
    }
    // Children without widgets must also stop pointing at this object.
    for (Wnd* child : children_) child->parent_ = nullptr;
    if (parent_) parent_->RemoveChild(this);
}

QWidget* Wnd::widget() const { return widget_ ? widget_->qwidget() : nullptr; }

QWidget* Wnd::ModalParentWidget() const {
    if (state_ && state_->cover) return state_->cover;
    return widget();
}

void Wnd::SetCoveredBy(QWidget* cover) {
    if (state_) state_->cover = cover;
}

Wnd* Wnd::ChildById(int id) const {
    for (Wnd* c : children_)
        if (c->id_ == id) return c;
    return nullptr;
}

void Wnd::RemoveChild(Wnd* child) { children_.erase(std::remove(children_.begin(), children_.end(), child), children_.end()); }

// The widget's owner back-pointer is how Events finds this object. The fresh State makes timers
// and posting usable from here on.
void Wnd::AttachWidget(WndWidgetBase* widget, Wnd* parent, int id) {
    widget_ = widget;
    widget_->owner = this;
    parent_ = parent;
    id_ = id;
    if (parent_) parent_->children_.push_back(this);
    state_ = std::make_unique<State>(this);
}

void Wnd::DetachWidget() {
    if (!widget_) return;
    // Closing the poster before State goes drops calls still queued for this window, such as a
    // pending destroy.
    state_->poster.Close();
    state_.reset();
    QWidget* w = widget_->qwidget();
    widget_->owner = nullptr;
    widget_ = nullptr;
    capture_ = false;
    if (w->mouseGrabber() == w) w->releaseMouse();
    // Hidden at once even though deletion waits for the loop.
    w->hide();
    // Later, so that a window may end itself from inside one of its own handlers.
    w->deleteLater();
}

bool Wnd::CreateWnd(const std::string& text, uint32_t style, const Rect& rect, Wnd* parent, int id,
                    bool doubleClicks) {
    // A Wnd holds one window at a time; a second CreateWnd fails.
    if (widget_) return false;
    // Only a WS_CHILD window with a parent gets a parent widget. Every other window is top-level,
    // and a popup also loses its frame.
    QWidget* parentWidget = (style & WS_CHILD) && parent ? parent->widget() : nullptr;
    auto* w = new WndWidget(parentWidget);
    if (!(style & WS_CHILD)) {
        Qt::WindowFlags flags = Qt::Window;
        if (style & WS_POPUP) flags |= Qt::FramelessWindowHint;
        w->setWindowFlags(flags);
    }
    w->doubleClicks = doubleClicks;
    // Tracking delivers move events with no button held, which hover handlers need.
    w->setMouseTracking(true);
    w->setWindowTitle(QString::fromStdString(text));
    w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
    if (style & WS_DISABLED) w->setEnabled(false);
    // The parent link is recorded only for children, so a top-level window does not end with the
    // window passed as `parent`.
    AttachWidget(w, (style & WS_CHILD) ? parent : nullptr, id);
    if (OnCreate() == -1) {
        if (parent_) parent_->RemoveChild(this);
        parent_ = nullptr;
        DetachWidget();
        return false;
    }
    // Shown only after OnCreate succeeds, so OnCreate builds the children while the window is
    // still hidden.
    if (style & WS_VISIBLE) w->show();
    return true;
}

bool Wnd::DestroyWindow() {
    // destroying_ makes calls re-entered from OnDestroy or from a child's end return false.
    if (!widget_ || destroying_) return false;
    if (destroyPending_) return true;
    if (CancelModalRuns()) {
        destroyPending_ = true;
        return true;
    }
    destroying_ = true;
    OnDestroy();
    // Loops over a copy, because each child removes itself from children_ as it ends. OnDestroy
    // ran first, so it still saw the children.
    for (Wnd* child : std::vector<Wnd*>(children_)) child->DestroyWindow();
    if (parent_) parent_->RemoveChild(this);
    parent_ = nullptr;
    DetachWidget();
    destroying_ = false;
    // Nothing after this touches members, since the object may be gone.
    PostNcDestroy();  // may delete this
    return true;
}

void Wnd::SetTimer(uint32_t id, uint32_t periodMs) {
    if (state_) state_->timers.SetTimer(id, periodMs);
}

bool Wnd::KillTimer(uint32_t id) { return state_ && state_->timers.KillTimer(id); }

void Wnd::Invalidate() {
    if (widget_) widget_->qwidget()->update();
}

void Wnd::InvalidateRect(const Rect& r) {
    if (widget_) widget_->qwidget()->update(QRect(r.left, r.top, r.Width(), r.Height()));
}

// Paints synchronously, unlike Invalidate, which only queues a paint.
void Wnd::UpdateWindow() {
    if (widget_) widget_->qwidget()->repaint();
}

void Wnd::ShowWindow(int command) {
    if (!widget_) return;
    QWidget* w = widget_->qwidget();
    switch (command) {
        case SW_HIDE: w->hide(); break;
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE: w->showMinimized(); break;
        case SW_MAXIMIZE: w->showMaximized(); break;
        case SW_RESTORE:
        case SW_SHOWNORMAL: w->showNormal(); break;
        // Any other command, SW_SHOW included, just shows the window.
        default: w->show(); break;
    }
}

bool Wnd::IsWindowVisible() const { return widget_ && widget_->qwidget()->isVisible(); }
bool Wnd::IsIconic() const { return widget_ && widget_->qwidget()->isMinimized(); }

void Wnd::EnableWindow(bool enable) {
    if (widget_) widget_->qwidget()->setEnabled(enable);
}

bool Wnd::IsWindowEnabled() const { return widget_ && widget_->qwidget()->isEnabled(); }

void Wnd::MoveWindow(const Rect& r) {
    if (widget_) widget_->qwidget()->setGeometry(r.left, r.top, r.Width(), r.Height());
}

void Wnd::SetTopMost(bool topMost) {
    if (!widget_) return;
    QWidget* w = widget_->qwidget();
    bool visible = w->isVisible();
    // Qt hides a window whose flags change, so a visible window is shown again.
    w->setWindowFlag(Qt::WindowStaysOnTopHint, topMost);
    if (visible) w->show();
}

void Wnd::CenterWindow() {
    if (!widget_) return;
    QWidget* w = widget_->qwidget();
    QRect area;
    if (QWidget* parent = w->parentWidget(); parent && w->isWindow())
        // A window is placed in screen coordinates: over its owner wherever that stands.
        area = parent->window()->frameGeometry();
    else if (parent)
        area = parent->rect();
    else if (QScreen* s = w->screen())
        area = s->availableGeometry();
    else
        return;
    // Example: an available area of 1920x1040 at 0,0 has centre (959,519), so a 400x300 window
    // moves to (759,369).
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

Rect Wnd::GetClientRect() const {
    if (!widget_) return {};
    QWidget* w = widget_->qwidget();
    return {0, 0, w->width(), w->height()};
}

Rect Wnd::GetWindowRect() const {
    if (!widget_) return {};
    QRect g = widget_->qwidget()->geometry();
    // Right and bottom are exclusive: left 10 and width 100 give right 110.
    return {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
}

Point Wnd::ClientToScreen(Point p) const {
    if (!widget_) return p;
    QPoint q = widget_->qwidget()->mapToGlobal(QPoint(p.x, p.y));
    return {q.x(), q.y()};
}

void Wnd::SetWindowText(const std::string& text) {
    if (widget_) widget_->qwidget()->setWindowTitle(QString::fromStdString(text));
}

std::string Wnd::GetWindowText() const {
    return widget_ ? widget_->qwidget()->windowTitle().toStdString() : std::string();
}

void Wnd::SetFocus() {
    if (widget_) widget_->qwidget()->setFocus();
}

void Wnd::BringToFront() {
    if (!widget_) return;
    widget_->qwidget()->raise();
    widget_->qwidget()->activateWindow();
}

void Wnd::RequestAttention() {
    if (!widget_) return;
    QWidget* w = widget_->qwidget();
    // Already active and not minimized: nothing to ask for.
    if (w->isActiveWindow() && !w->isMinimized()) return;
    // On X11 the request goes to the window manager each time: Qt sends it once and then
    // takes the window as marked even when the window manager refused.
    if (!MarkWindowForAttention(*w)) QApplication::alert(w);
}

void Wnd::SetWindowRgn(const Region* region) {
    if (!widget_) return;
    QWidget* w = widget_->qwidget();
    if (!region) {
        w->clearMask();
        return;
    }
    QRegion q;
    // The rectangles are unioned into one mask; overlaps are harmless.
    for (const Rect& r : region->rects) q += QRect(r.left, r.top, r.Width(), r.Height());
    w->setMask(q);
}

void Wnd::SetCursor(Cursor cursor) {
    if (widget_) widget_->qwidget()->setCursor(cursor == Cursor::kSizeAll ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void Wnd::SetCapture() {
    if (!widget_) return;
    // The flag is set even when no grab is made below; HasCapture reports the flag.
    capture_ = true;
    QWidget* w = widget_->qwidget();
    // The offscreen platform (tests, screenshots) cannot grab the mouse.
    if (w->isVisible() && QApplication::mouseButtons() == Qt::NoButton &&
        QGuiApplication::platformName() != QLatin1String("offscreen"))
        w->grabMouse();
}

void Wnd::ReleaseCapture() {
    if (!widget_) return;
    capture_ = false;
    QWidget* w = widget_->qwidget();
    // Released only when this widget is the current grabber, so a grab held by another widget is
    // left alone.
    if (QWidget::mouseGrabber() == w) w->releaseMouse();
}

bool Wnd::HasCapture() const { return capture_; }

void Wnd::PostCommand(int id) {
    if (state_) GetCommandPoster().Post(id);
}

CommandPoster Wnd::GetCommandPoster() {
    if (!state_) return {};
    return CommandPoster(state_->poster, this);
}

void Wnd::EnableToolTips(bool enable) { toolTips_ = enable; }

// Ids of 0 or below have no tooltip string.
std::string Wnd::ToolTipText() const { return id_ > 0 ? LoadResString(static_cast<uint32_t>(id_)) : std::string(); }

void Wnd::AttachBackBuffer(BackBuffer* buffer, Point origin) {
    if (!state_) return;
    state_->buffer = buffer;
    state_->bufferOrigin = origin;
    // The usual paint lies wholly on the back buffer, which covers it: Qt's own erase of the
    // area first would be wasted, so Paint erases only what the buffer does not cover.
    if (widget_) widget_->qwidget()->setAttribute(Qt::WA_OpaquePaintEvent, buffer != nullptr);
    if (!buffer) {
        state_->bufferTimer.reset();
        return;
    }
    // Replacing the unique_ptr deletes any earlier timer. The timer lives in State, so it stops
    // calling FlushBackBuffer once the widget goes.
    state_->bufferTimer = std::make_unique<QTimer>();
    state_->bufferTimer->setInterval(40);
    QObject::connect(state_->bufferTimer.get(), &QTimer::timeout, [this] { FlushBackBuffer(); });
    state_->bufferTimer->start();
}

void Wnd::FlushBackBuffer() {
    if (!state_ || !state_->buffer || !widget_) return;
    Rect dirty;
    {
        // The buffer's lock is held only while the dirty rectangle is taken, because workers mark
        // it concurrently; the invalidation happens outside it.
        std::lock_guard<std::mutex> guard(state_->buffer->lock());
        dirty = state_->buffer->TakeDirtyLocked();
    }
    // Shifted by the origin. Example: a dirty rectangle {0,0,10,10} with origin (20,30) becomes
    // {20,30,30,40} in client coordinates.
    if (!dirty.IsEmpty()) InvalidateRect(dirty.Offset(state_->bufferOrigin.x, state_->bufferOrigin.y));
}

// ---- events of the private widget ----

void Wnd::Events::Paint(Wnd* w, QWidget* widget, QPaintEvent* e) {
    QPainter painter(widget);
    auto impl = std::make_unique<Dc::Impl>(&painter);
    const QRect box = e->rect();
    // Converted to exclusive right and bottom, like every Rect here.
    impl->paintBox = {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
    Dc dc(std::move(impl));
    // A paint that lies wholly on the back buffer (the usual one: workers changed a part of
    // it) needs no background under it.
    bool covered = false;
    if (w->state_ && w->state_->buffer) {
        const Surface& s = w->state_->buffer->surface();
        const QPoint o(w->state_->bufferOrigin.x, w->state_->bufferOrigin.y);
        // Example: origin (20,30) and a 100x50 surface cover x 20..119 and y 30..79, so a 10x10
        // box at (25,35) counts as covered and OnEraseBkgnd is skipped.
        covered = QRect(o, QSize(s.width(), s.height())).contains(box);
    }
    if (!covered) {
        // With WA_OpaquePaintEvent set, Qt did not erase the box, so it is filled here.
        if (widget->testAttribute(Qt::WA_OpaquePaintEvent)) painter.fillRect(box, widget->palette().window());
        if (!w->OnEraseBkgnd(dc)) painter.fillRect(widget->rect(), widget->palette().window());
    }
    if (w->state_ && w->state_->buffer) {
        BackBuffer* b = w->state_->buffer;
        std::lock_guard<std::mutex> guard(b->lock());
        // The buffer image goes under OnPaint, so the handler draws on top of it.
        painter.drawImage(QPoint(w->state_->bufferOrigin.x, w->state_->bufferOrigin.y), b->surface().image());
    }
    w->OnPaint(dc);
    ++g_paintsDone;
}

namespace {

uint32_t MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods) {
    uint32_t f = 0;
    if (buttons & Qt::LeftButton) f |= MK_LBUTTON;
    if (buttons & Qt::RightButton) f |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) f |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) f |= MK_SHIFT;
    if (mods & Qt::ControlModifier) f |= MK_CONTROL;
    return f;
}

}  // namespace

void Wnd::Events::Mouse(WndWidgetBase* base, QMouseEvent* e) {
    // Hold the widget: a handler may destroy the window (and so schedule the widget's end).
    Wnd* w = base->owner;
    // A null owner means the widget is detached from its object: the event is dropped.
    if (!w) return;
    QPoint qp = e->position().toPoint();
    Point p{qp.x(), qp.y()};
    uint32_t flags = MouseFlags(e->buttons(), e->modifiers());
    switch (e->type()) {
        case QEvent::MouseMove: w->OnMouseMove(flags, p); return;
        case QEvent::MouseButtonRelease:
            if (e->button() == Qt::LeftButton) w->OnLButtonUp(flags, p);
            else if (e->button() == Qt::RightButton) w->OnRButtonUp(flags, p);
            else if (e->button() == Qt::MiddleButton) w->OnMButtonUp(flags, p);
            return;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            uint64_t t = e->timestamp();
            QPoint d = qp - base->lastPressPos;
            // Double clicks are decided here, Qt's own double-click event counting as a plain
            // press: same button, at most 500 ms apart, at most 2 px off on each axis, and the
            // previous press not itself a double. Example: left presses at 1000 ms (10,10) and
            // 1300 ms (11,12) give down then double; a third at 1450 ms is a plain down.
            bool isDouble = base->doubleClicks && !base->lastWasDouble && base->lastPressButton == static_cast<int>(e->button()) &&
                            t - base->lastPressTime <= 500 && std::abs(d.x()) <= 2 && std::abs(d.y()) <= 2;
            base->lastPressTime = t;
            base->lastPressPos = qp;
            base->lastPressButton = static_cast<int>(e->button());
            base->lastWasDouble = isDouble;
            if (e->button() == Qt::LeftButton) {
                if (isDouble) w->OnLButtonDblClk(flags, p);
                else w->OnLButtonDown(flags, p);
            } else if (e->button() == Qt::RightButton) {
                if (isDouble) w->OnRButtonDblClk(flags, p);
                else w->OnRButtonDown(flags, p);
            } else if (e->button() == Qt::MiddleButton) {
                // The middle button never reports a double click.
                w->OnMButtonDown(flags, p);
            }
            return;
        }
        default: return;
    }
}

void Wnd::Events::Key(WndWidgetBase* base, QKeyEvent* e, bool press) {
    // A handler may end the window (and its object): look at the owner again each time.
    uint32_t vk = VirtualKeyFromQtKey(e->key());
    if (press) {
        // A key with no virtual code still reaches OnChar through its text.
        if (vk && base->owner) base->owner->OnKeyDown(vk, e->isAutoRepeat());
        for (QChar c : e->text())
            if (base->owner && (c.unicode() >= 0x20 || c == '\r' || c == '\b' || c == '\t'))
                base->owner->OnChar(c.unicode());
    } else if (vk && !e->isAutoRepeat() && base->owner) {
        // Auto-repeated releases report no key-up, so each press sequence ends with one OnKeyUp.
        base->owner->OnKeyUp(vk);
    }
}

// The default OnClose is DestroyWindow.
void Wnd::Events::Close(Wnd* w) { w->OnClose(); }

bool Wnd::Events::ToolTip(Wnd* w, QEvent* e) {
    Wnd* parent = w->parent_;
    // Only children of a window that enabled tooltips get them; otherwise Qt handles the event.
    if (!parent || !parent->toolTips_) return false;
    std::string text = w->ToolTipText();
    auto* help = static_cast<QHelpEvent*>(e);
    if (text.empty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), QString::fromStdString(text), w->widget());
    // The event counts as handled even when the text is empty and the tip is just hidden.
    return true;
}

void Wnd::Events::Leave(Wnd* w) {
    // A window holding the capture keeps hearing of the mouse once it has left: report a
    // point outside it, which is all a hover handler needs.
    if (w->capture_ && QWidget::mouseGrabber() != w->widget())
        w->OnMouseMove(0, Point{-1, -1});
    else if (!w->capture_)
        w->OnMouseLeave();
}

}  // namespace plat
