/*
 * Loads the splash picture and opens a popup window of its size, centred and painted at once;
 * painting copies the picture to the window's top-left corner.
 */
#include "server/app/splash_wnd.h"

#include "platform/draw/dc.h"
#include "platform/ui/pictures.h"

bool CSplashWnd::CreateSplash() {
    m_bitmap = plat::LoadBitmapResource(kBitmapId);
    if (!m_bitmap) return false;
    const int w = m_bitmap->width(), h = m_bitmap->height();
    if (!CreateWnd("", plat::WS_POPUP | plat::WS_VISIBLE, {0, 0, w, h}, nullptr, 0)) return false;
    CenterWindow();
    UpdateWindow();
    return true;
}

void CSplashWnd::OnPaint(plat::Dc& dc) {
    if (m_bitmap) dc.DrawSurface(0, 0, *m_bitmap);
}
