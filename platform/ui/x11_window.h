#pragma once
// For the layer's own code: what it tells the X server itself, where Qt leaves a change in
// its own state. Nothing happens on other platforms (offscreen, Wayland).
#include <cstdint>

typedef struct xcb_connection_t xcb_connection_t;
class QWidget;

namespace plat {

// Qt's connection to the X server; null when the program does not run on X11.
xcb_connection_t* QtXcbConnection();
// The atom of `name`, or 0 (no atom) when the server has none by that name.
uint32_t XAtom(xcb_connection_t* c, const char* name);

// Sends what Qt has queued for the X server now. Qt queues a window's new icon on its
// connection and sends it with the next request that needs an answer or fills the queue,
// which a minimised window doing nothing else may not make for a long time: taskbars and
// pagers would go on showing the old icon.
void FlushToDisplay();

// Asks the window manager to mark the window as wanting attention (_NET_WM_STATE's
// DEMANDS_ATTENTION), which it clears once the user activates the window. Asking again is
// harmless: a window manager that refused (it still took the window for the focused one)
// takes a later request. False when the program does not run on X11.
bool MarkWindowForAttention(QWidget& window);

}  // namespace plat
