#pragma once
// The viewer dialog's background picture: a raw skin resource painted one to one at the
// top-left corner whenever the dialog's background is erased.
#include <cstdint>

#include "platform/draw/dc.h"
#include "platform/resources/resource_module.h"

namespace okarin {

class CSkinStatic {
public:
    // False when the resource is missing or too short (the background then stays unpainted).
    bool LoadSkin(int width, int height, uint32_t resourceId, const char* resourceType,
                  const plat::ResourceModule* module);
    void Paint(plat::Dc& dc) const;
    bool Loaded() const { return picture_ != nullptr; }

private:
    const uint8_t* picture_ = nullptr;
    int width_ = 0, height_ = 0;
};

}  // namespace okarin
