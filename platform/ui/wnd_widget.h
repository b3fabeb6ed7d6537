#pragma once
// The private widget behind a plat::Wnd: forwards Qt's events to the window's handlers.
// Layer-internal; Part code never includes it.
#include <QtCore/QEvent>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPaintEvent>
#include <QtWidgets/QWidget>

#include "platform/ui/wnd.h"

namespace plat {

class WndWidgetBase {
public:
    // Runs before the QWidget part (and its children) goes: the window learns it has no
    // widget any more, whoever deleted it.
    virtual ~WndWidgetBase() {
        if (owner) owner->WidgetDeleted();
    }
    virtual QWidget* qwidget() = 0;
    Wnd* owner = nullptr;  // null once the window is destroyed
    bool doubleClicks = true;
    // Windows double-click rule: the second press of a button within 500 ms and 2 pixels of
    // the first, in a window that wants double clicks, is a double click (never a third).
    uint64_t lastPressTime = 0;
    QPoint lastPressPos;
    int lastPressButton = 0;
    bool lastWasDouble = false;
};

struct Wnd::Events {
    static void Paint(Wnd* w, QWidget* widget, QPaintEvent* e);
    static void Mouse(WndWidgetBase* base, QMouseEvent* e);
    static void Key(WndWidgetBase* base, QKeyEvent* e, bool press);
    static void Close(Wnd* w);
    static bool ToolTip(Wnd* w, QEvent* e);
    static void Leave(Wnd* w);
};

template <typename QtBase>
class EventForwarder : public QtBase, public WndWidgetBase {
public:
    using QtBase::QtBase;
    QWidget* qwidget() override { return this; }

protected:
    bool event(QEvent* e) override {
        if (owner && e->type() == QEvent::ToolTip && Wnd::Events::ToolTip(owner, e)) return true;
        return QtBase::event(e);
    }
    void paintEvent(QPaintEvent* e) override {
        if (owner) Wnd::Events::Paint(owner, this, e);
    }
    void mousePressEvent(QMouseEvent* e) override { Wnd::Events::Mouse(this, e); }
    void mouseReleaseEvent(QMouseEvent* e) override { Wnd::Events::Mouse(this, e); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { Wnd::Events::Mouse(this, e); }
    void mouseMoveEvent(QMouseEvent* e) override { Wnd::Events::Mouse(this, e); }
    void leaveEvent(QEvent* e) override {
        if (owner) Wnd::Events::Leave(owner);
        QtBase::leaveEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        Wnd::Events::Key(this, e, true);
        QtBase::keyPressEvent(e);
    }
    void keyReleaseEvent(QKeyEvent* e) override {
        Wnd::Events::Key(this, e, false);
        QtBase::keyReleaseEvent(e);
    }
    void closeEvent(QCloseEvent* e) override {
        // The window decides (it may ask first); Qt never closes it by itself.
        e->ignore();
        if (owner) Wnd::Events::Close(owner);
    }
};

using WndWidget = EventForwarder<QWidget>;

}  // namespace plat
