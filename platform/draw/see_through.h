#pragma once
// Clearing part of a window to nothing at all: where the display shows see-through windows,
// what lies below shows there; elsewhere it is black. A see-through window is not cleared
// between paints, so what it drew before would stay under what it draws next.
#include "platform/draw/dc.h"

namespace plat {

void ClearToSeeThrough(Dc& dc, const Rect& r);

}  // namespace plat
