/*
 * Clears a rectangle to transparent pixels, saving and restoring the painter's state so the
 * changed mode stays local.
 */
#include "platform/draw/see_through.h"

#include "platform/draw/dc_impl.h"

namespace plat {

void ClearToSeeThrough(Dc& dc, const Rect& r) {
    QPainter& p = *dc.impl().painter;
    p.save();
    // Source mode replaces pixels; blending a transparent fill over them would change nothing.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(QRect(r.left, r.top, r.Width(), r.Height()), Qt::transparent);
    p.restore();
}

}  // namespace plat
