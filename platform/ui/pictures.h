#pragma once
// Bitmaps and icons of the current resource module (the language library).
#include <cstdint>
#include <memory>

#include "platform/draw/surface.h"

namespace plat {

class Wnd;

// Bitmap `id` (for example the splash picture) as a surface of its own size; null when
// the module has none.
std::unique_ptr<Surface> LoadBitmapResource(uint32_t id);

// Icon `id` as a surface of its own size; null when the module has none.
std::unique_ptr<Surface> LoadIconResource(uint32_t id);

// Makes icon `id` the window's big and small icon, on the display at once (a taskbar shows
// the new one); false when there is no such icon.
bool SetWindowIcon(Wnd& window, uint32_t id);

}  // namespace plat
