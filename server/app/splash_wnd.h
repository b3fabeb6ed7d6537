#pragma once
// The splash: a borderless window showing picture 101 of the language library, shown while
// the main window is made and closed after it.
#include <memory>

#include "platform/draw/surface.h"
#include "platform/ui/wnd.h"

class CSplashWnd : public plat::Wnd {
public:
    static constexpr uint32_t kBitmapId = 101;
    // False when the library has no splash picture or the window cannot be made.
    bool CreateSplash();

protected:
    void OnPaint(plat::Dc& dc) override;

private:
    std::unique_ptr<plat::Surface> m_bitmap;
};
