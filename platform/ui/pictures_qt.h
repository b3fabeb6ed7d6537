#pragma once
// For the layer's own Qt code: icons of the current resource module as Qt icons.
#include <cstdint>

#include <QtGui/QIcon>

namespace plat {

// Icon `id` of the current resource module; a null icon when the module has none.
QIcon LoadQIconResource(uint32_t id);

}  // namespace plat
