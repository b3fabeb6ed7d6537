/*
 * Loads a raw RGB skin picture of a given size from the resources and paints it at the dialog's
 * origin.
 */
#include "skin_static.h"

#include "lib/skin/skin_picture.h"

namespace okarin {

bool CSkinStatic::LoadSkin(int width, int height, uint32_t resourceId, const char* resourceType,
                           const plat::ResourceModule* module) {
    // Three bytes a pixel, so an 800 x 600 skin asks for 1,440,000 bytes.
    picture_ = FindSkinPicture(module, resourceType, resourceId, static_cast<size_t>(width) * height * 3);
    width_ = width;
    height_ = height;
    return picture_ != nullptr;
}

void CSkinStatic::Paint(plat::Dc& dc) const {
    if (picture_) dc.DrawRgb(0, 0, width_, height_, picture_);
}

}  // namespace okarin
