/*
 * Tells whether a top-level window with a given title exists by listing every title the window
 * manager publishes. DesktopTitles uses the test function if one is set. Otherwise it uses Qt's
 * X11 connection, and without either it finds nothing. WindowManagerTitles reads _NET_CLIENT_LIST
 * from the root window, then each listed window's _NET_WM_NAME as UTF-8.
 */
#include "platform/ui/desktop_windows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <QtGui/qtguiglobal.h>

#include "platform/ui/x11_window.h"

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>
#endif

namespace plat {
namespace {

// Set by SetDesktopWindowTitlesForTest; while it is non-empty, the window manager is not asked at
// all.
std::function<std::vector<std::string>()> g_titlesForTest;

#if QT_CONFIG(xcb)
std::vector<std::string> WindowManagerTitles(xcb_connection_t* c) {
    std::vector<std::string> titles;
    const xcb_atom_t clients = XAtom(c, "_NET_CLIENT_LIST"), name = XAtom(c, "_NET_WM_NAME"),
                     utf8 = XAtom(c, "UTF8_STRING");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // If the server knows none of these atoms, no window manager has published such a list, so
    // nothing is found.
    if (!screen || clients == XCB_ATOM_NONE || name == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return titles;
    // At most 4096 windows, more than any desktop has.
    xcb_get_property_reply_t* list = xcb_get_property_reply(
        c, xcb_get_property(c, 0, screen->root, clients, XCB_ATOM_WINDOW, 0, 4096), nullptr);
    if (!list) return titles;
    std::vector<xcb_window_t> windows;
    // Only a 32-bit property is read as a window list. The value length is in bytes, so dividing
    // by 4 gives the number of ids: 40 bytes are 10 windows.
    if (list->format == 32) {
        const auto* ids = static_cast<const xcb_window_t*>(xcb_get_property_value(list));
        windows.assign(ids, ids + xcb_get_property_value_length(list) / 4);
    }
    // xcb allocates its replies with malloc, so they are released with free.
    std::free(list);
    // Every request first, then the replies: one round trip for the whole list.
    std::vector<xcb_get_property_cookie_t> cookies;
    for (xcb_window_t w : windows) cookies.push_back(xcb_get_property(c, 0, w, name, utf8, 0, 256));
    for (xcb_get_property_cookie_t cookie : cookies) {
        xcb_get_property_reply_t* r = xcb_get_property_reply(c, cookie, nullptr);
        // A window whose request failed, or whose name is not an 8-bit UTF-8 string, contributes
        // no title.
        if (r && r->format == 8)
            titles.emplace_back(static_cast<const char*>(xcb_get_property_value(r)),
                                static_cast<size_t>(xcb_get_property_value_length(r)));
        std::free(r);
    }
    return titles;
}
#endif

std::vector<std::string> DesktopTitles() {
    if (g_titlesForTest) return g_titlesForTest();
#if QT_CONFIG(xcb)
    if (xcb_connection_t* c = QtXcbConnection()) return WindowManagerTitles(c);
#endif
    return {};
}

}  // namespace

bool TopLevelWindowTitled(const std::string& utf8Title) {
    const std::vector<std::string> titles = DesktopTitles();
    // Comparison is exact, byte for byte, so case and surrounding spaces both count.
    return std::find(titles.begin(), titles.end(), utf8Title) != titles.end();
}

void SetDesktopWindowTitlesForTest(std::function<std::vector<std::string>()> titles) {
    g_titlesForTest = std::move(titles);
}

}  // namespace plat
