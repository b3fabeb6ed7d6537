#pragma once
// The window base of the programs' windows. A Wnd owns a private widget; no Qt type shows
// here. Lifetimes follow the programs' model: Create makes the window, DestroyWindow ends it
// (OnDestroy, the children's ends, then PostNcDestroy, where a self-owning window may delete
// itself); the object may outlive its window. Handlers are virtual functions; every one runs
// on the UI thread.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/dc.h"
#include "platform/draw/geometry.h"
#include "platform/loop/ui_poster.h"

class QWidget;

namespace plat {

class BackBuffer;
class Wnd;
class WndWidgetBase;

// Mouse handler flags.
enum MouseKeyFlags : uint32_t {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
};

enum ShowCommand { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMINIMIZED = 2, SW_MAXIMIZE = 3, SW_SHOW = 5,
                   SW_MINIMIZE = 6, SW_RESTORE = 9 };

// Window styles the layer understands.
enum WindowStyle : uint32_t {
    WS_POPUP = 0x80000000u,
    WS_CHILD = 0x40000000u,
    WS_VISIBLE = 0x10000000u,
    WS_DISABLED = 0x08000000u,
    WS_CAPTION = 0x00C00000u,
    WS_SYSMENU = 0x00080000u,
};

// Results of modals, as the programs compare them.
enum DialogResult { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

// Posts commands to a window from any thread; dropped once the window is destroyed.
class CommandPoster {
public:
    CommandPoster() = default;
    void Post(int commandId) const;

private:
    friend class Wnd;
    CommandPoster(UiPoster poster, Wnd* target) : poster_(std::move(poster)), target_(target) {}
    UiPoster poster_;
    Wnd* target_ = nullptr;
};

// One modal run (dialog, message box, menu, property sheet) owned by a window, for as long
// as its nested loop runs. Destroying the owner, or a window the owner lies in, cancels the
// run and every run nested in it, and the window goes only once they have unwound: the code
// that opened the modal then returns into a live object, never a freed one. A run opened
// while its owner is going is cancelled at once and must not be shown.
class ModalRun {
public:
    // `cancel` ends the modal's loop as Cancel would; it is called at most once.
    ModalRun(Wnd* owner, std::function<void()> cancel);
    ~ModalRun();
    ModalRun(const ModalRun&) = delete;
    ModalRun& operator=(const ModalRun&) = delete;
    bool Cancelled() const { return cancelled_; }

private:
    friend class Wnd;
    void Cancel();

    Wnd* owner_;
    std::function<void()> cancel_;
    bool cancelled_ = false;
};

class Wnd {
public:
    Wnd();
    virtual ~Wnd();
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;

    // Creates the window: a popup without frame (WS_POPUP), a framed top-level window, or a
    // child of `parent` (WS_CHILD) with control id `id`. Runs OnCreate; -1 from it fails the
    // creation and leaves no window. Double clicks are reported only when `doubleClicks`.
    bool CreateWnd(const std::string& text, uint32_t style, const Rect& rect, Wnd* parent, int id,
                   bool doubleClicks = true);
    // Ends the window. While a modal of this window (or of a child) runs, the modal is
    // cancelled and the window ends as soon as it has unwound; true then as well.
    bool DestroyWindow();
    bool IsWindow() const { return widget_ != nullptr; }
    // True from a deferred DestroyWindow until the window has ended.
    bool IsDestroyPending() const { return destroyPending_; }
    // A modal (dialog, message box, menu, property sheet) of this window or of a child is
    // running: the window waits for it.
    bool HasModalRun() const;

    int GetDlgCtrlID() const { return id_; }
    Wnd* GetParent() const { return parent_; }

    // Handlers.
    virtual int OnCreate() { return 0; }
    virtual void OnDestroy() {}
    // After the window is gone; a window created with new may delete itself here.
    virtual void PostNcDestroy() {}
    // Default: the window's own colour fill; return true when the handler painted it all.
    virtual bool OnEraseBkgnd(Dc&) { return false; }
    virtual void OnPaint(Dc&) {}
    virtual void OnTimer(uint32_t /*id*/) {}
    // Commands from child controls, menus and posted commands; true when handled.
    virtual bool OnCommand(int /*id*/) { return false; }
    virtual void OnLButtonDown(uint32_t /*flags*/, Point) {}
    virtual void OnLButtonUp(uint32_t /*flags*/, Point) {}
    virtual void OnLButtonDblClk(uint32_t /*flags*/, Point) {}
    virtual void OnRButtonDown(uint32_t /*flags*/, Point) {}
    virtual void OnRButtonUp(uint32_t /*flags*/, Point) {}
    virtual void OnRButtonDblClk(uint32_t /*flags*/, Point) {}
    virtual void OnMButtonDown(uint32_t /*flags*/, Point) {}
    virtual void OnMButtonUp(uint32_t /*flags*/, Point) {}
    virtual void OnMouseMove(uint32_t /*flags*/, Point) {}
    // The pointer left the window (not reported while the window holds the capture).
    virtual void OnMouseLeave() {}
    // Virtual-key codes (see virtual_keys.h); `repeat` is set for auto-repeated presses.
    virtual void OnKeyDown(uint32_t /*vk*/, bool /*repeat*/) {}
    virtual void OnKeyUp(uint32_t /*vk*/) {}
    virtual void OnChar(uint32_t /*ch*/) {}
    // The user asked to close the window (title bar, system menu). Default: DestroyWindow.
    virtual void OnClose() { DestroyWindow(); }

    // Timers by id (replacing a running one of the same id).
    void SetTimer(uint32_t id, uint32_t periodMs);
    bool KillTimer(uint32_t id);

    void Invalidate();
    void InvalidateRect(const Rect& r);
    void UpdateWindow();
    void ShowWindow(int command);
    bool IsWindowVisible() const;
    bool IsIconic() const;
    void EnableWindow(bool enable);
    bool IsWindowEnabled() const;
    void MoveWindow(const Rect& r);
    void SetTopMost(bool topMost);
    void CenterWindow();
    Rect GetClientRect() const;
    // In the parent's client coordinates for a child, screen coordinates otherwise.
    Rect GetWindowRect() const;
    Point ClientToScreen(Point p) const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;
    void SetFocus();
    void BringToFront();
    // Marks the window as wanting the user's attention (a taskbar highlights it), until the
    // user activates it; nothing when it is the active window. May be asked again.
    void RequestAttention();

    // The pointer's look over this window (and wherever it goes while the window holds the
    // capture): the arrow, or the four-headed arrow of moving something about.
    enum class Cursor { kArrow, kSizeAll };
    void SetCursor(Cursor cursor);

    // Shape of the window (null: its whole rectangle). The region is copied.
    void SetWindowRgn(const Region* region);
    // The mouse goes to this window until ReleaseCapture, also outside it.
    void SetCapture();
    void ReleaseCapture();
    bool HasCapture() const;

    // Calls OnCommand(id) later on the UI thread.
    void PostCommand(int id);
    // For other threads; stays safe after the window is destroyed.
    CommandPoster GetCommandPoster();

    // Tooltips of child controls: the string whose id is the control's id.
    void EnableToolTips(bool enable = true);
    // This control's tooltip text: empty when the id is 0 or has no string.
    std::string ToolTipText() const;

    // Shows a back buffer at `origin` of the client area, repainting what workers marked dirty
    // at most every 40 ms. Null detaches it. The buffer must outlive the attachment.
    void AttachBackBuffer(BackBuffer* buffer, Point origin);
    // Looks at the buffer's dirty rectangle now (what the 40 ms timer does).
    void FlushBackBuffer();

    // For the layer and for tests.
    QWidget* widget() const;
    // What this window's message boxes, file dialogs and menus are shown over: its own
    // widget, or while another window covers this one (the full-screen view) that window,
    // so that none of them opens unseen behind it.
    QWidget* ModalParentWidget() const;
    // For the layer: the widget of the window that covers this one; null when none does.
    void SetCoveredBy(QWidget* cover);
    const std::vector<Wnd*>& children() const { return children_; }
    Wnd* ChildById(int id) const;

    // Event entry points of the private widget.
    struct Events;

protected:
    // For subclasses that make their own kind of widget (dialogs).
    void AttachWidget(WndWidgetBase* widget, Wnd* parent, int id);
    void DetachWidget();
    // The widget was deleted by Qt (with a parent widget) rather than by DestroyWindow: no
    // handler runs any more; a dialog ends as cancelled.
    virtual void OnWidgetLost() {}
    bool ToolTipsEnabled() const { return toolTips_; }

private:
    friend struct Events;
    friend class CommandPoster;
    friend class ModalRun;
    friend class WndWidgetBase;
    void RemoveChild(Wnd* child);
    bool Contains(const Wnd* w) const;
    // Cancels the runs owned by this window or its children and those nested in them;
    // true when any is still running.
    bool CancelModalRuns();
    void WidgetDeleted();
    void OnBackBufferTick();

    WndWidgetBase* widget_ = nullptr;
    Wnd* parent_ = nullptr;
    std::vector<Wnd*> children_;
    int id_ = 0;
    bool toolTips_ = false;
    bool capture_ = false;
    bool destroying_ = false;
    bool destroyPending_ = false;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace plat
