/*
 * Talks to the X server over Qt's own xcb connection, for the few requests Qt does not make
 * itself. QtXcbConnection is the gate: each function here does nothing, or reports failure, when
 * it yields null. Without xcb support built into Qt, all of them reduce to their fallback returns.
 */
#include "platform/ui/x11_window.h"

#include <cstdlib>
#include <cstring>

#include <QtGui/QGuiApplication>
#include <QtGui/QWindow>
#include <QtGui/qguiapplication_platform.h>
#include <QtWidgets/QWidget>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace plat {

xcb_connection_t* QtXcbConnection() {
#if QT_CONFIG(xcb)
    // qGuiApp is null before the application object exists, and nativeInterface yields null under
    // any platform plugin other than xcb.
    if (auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        return x11->connection();
#endif
    return nullptr;
}

uint32_t XAtom(xcb_connection_t* c, const char* name) {
#if QT_CONFIG(xcb)
    // only_if_exists is 1, so no atom is created: an unknown name comes back as atom 0, and so
    // does a failed request with its null reply. xcb allocates the reply with malloc, so it is
    // released with free.
    xcb_intern_atom_reply_t* r =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const uint32_t atom = r ? r->atom : 0;
    std::free(r);
    return atom;
#else
    (void)c;
    (void)name;
    return 0;
#endif
}

void FlushToDisplay() {
#if QT_CONFIG(xcb)
    if (xcb_connection_t* c = QtXcbConnection()) xcb_flush(c);
#endif
}

bool MarkWindowForAttention(QWidget& window) {
#if QT_CONFIG(xcb)
    QWindow* handle = window.windowHandle();
    xcb_connection_t* c = QtXcbConnection();
    if (!c) return false;
    // A widget not yet shown has no native window; the program still runs on X11, hence true.
    if (!handle || !handle->handle()) return true;  // nothing on the display to mark yet
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = static_cast<xcb_window_t>(handle->winId());
    event.type = XAtom(c, "_NET_WM_STATE");
    event.data.data32[0] = 1;  // add
    event.data.data32[1] = XAtom(c, "_NET_WM_STATE_DEMANDS_ATTENTION");
    event.data.data32[3] = 1;  // asked by an application
    // EWMH state changes go as a client message to the first screen's root window with the
    // substructure masks, which is where the window manager listens for them.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
    return true;
#else
    (void)window;
    return false;
#endif
}

}  // namespace plat
