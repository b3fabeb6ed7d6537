#pragma once
// Finding a skin picture (raw top-down RGB, several pictures one after another) and the
// window shape of one picture.
#include <cstddef>
#include <cstdint>

#include "platform/draw/geometry.h"
#include "platform/resources/resource_module.h"

// The bytes of picture resource `id` of type `type` in `module` (null: the current
// resource module), or null when it is missing or shorter than `size` bytes.
const uint8_t* FindSkinPicture(const plat::ResourceModule* module, const char* type, uint32_t id, size_t size);

// The rectangles of every pixel that is not the key colour; empty when all are.
plat::Region SkinRegion(int width, int height, const uint8_t* rgb, plat::COLORREF key, uint32_t tolerance);
