/*
 * Shows a window built from a packed RGB picture resource. CreateSkinned loads the picture into a
 * surface, derives a shape region from the key colour when asked, and creates the window. OnCreate
 * applies that region and OnEraseBkgnd paints the surface as the whole background. OnDestroy frees
 * the surface before PostNcDestroy deletes the object.
 */
#include "lib/skin/skin_window.h"

#include "platform/draw/dc.h"
#include "lib/skin/skin_picture.h"

CSkinWindow::CSkinWindow() = default;
CSkinWindow::~CSkinWindow() = default;

bool CSkinWindow::CreateSkinned(int width, int height, uint32_t resourceId, const char* resourceType,
                                plat::COLORREF keyColour, uint32_t tolerance, const std::string& windowName,
                                uint32_t style, const SkinPosition& position, plat::Wnd* parent, bool useRegion,
                                const plat::ResourceModule* module) {
    // The product below sizes the picture, so a side of zero or less has no picture to find.
    if (width <= 0 || height <= 0) return false;
    const uint8_t* rgb =
        FindSkinPicture(module, resourceType, resourceId, static_cast<size_t>(width) * height * 3);
    if (!rgb) return false;
    background_ = std::make_unique<plat::Surface>(width, height);
    background_->SetFromRgb(rgb);
    useRegion_ = useRegion;
    // The region must exist before CreateWnd, because OnCreate runs during the creation and
    // applies region_.
    region_ = useRegion ? SkinRegion(width, height, rgb, keyColour, tolerance) : plat::Region{};
    plat::Rect rect{position.x, position.y, position.x + position.width, position.y + position.height};
    if (!CreateWnd(windowName, style, rect, parent, 0, true)) {
        // The surface is dropped on failure, so the object holds no picture for a window it never
        // got.
        background_.reset();
        return false;
    }
    return true;
}

int CSkinWindow::OnCreate() {
    EnableToolTips(true);
    if (useRegion_) SetWindowRgn(&region_);
    return 0;
}

bool CSkinWindow::OnEraseBkgnd(plat::Dc& dc) {
    if (!background_) return false;
    dc.DrawSurface(0, 0, *background_);
    return true;
}

void CSkinWindow::OnDestroy() { background_.reset(); }

void CSkinWindow::PostNcDestroy() { delete this; }
