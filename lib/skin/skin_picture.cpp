/*
 * Looks up raw skin picture bytes in a resource module and turns one picture into a window region
 * through CreateRegionFromBitmap.
 */
#include "lib/skin/skin_picture.h"

#include "lib/pictures/image_helpers.h"

const uint8_t* FindSkinPicture(const plat::ResourceModule* module, const char* type, uint32_t id, size_t size) {
    // With no module given and no current one, the lookup is skipped and null is returned.
    if (!module) module = plat::ResourceHandle();
    const plat::DataResource* d = module ? module->FindData(type, id) : nullptr;
    // A picture shorter than its window needs would be read past its end.
    if (!d || d->size < size) return nullptr;
    return d->data;
}

plat::Region SkinRegion(int width, int height, const uint8_t* rgb, plat::COLORREF key, uint32_t tolerance) {
    plat::Region region;
    // When CreateRegionFromBitmap gives nothing the region stays empty; otherwise each rectangle
    // is copied over unchanged.
    if (auto rects = CreateRegionFromBitmap(width, height, rgb, key, tolerance)) {
        region.rects.reserve(rects->rects.size());
        for (const RegionRect& r : rects->rects) region.rects.push_back({r.left, r.top, r.right, r.bottom});
    }
    return region;
}
