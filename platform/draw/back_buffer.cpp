/*
 * Collects the buffer's dirty area as one bounding rectangle clipped to 640x480, which each take
 * hands over and empties.
 */
#include "platform/draw/back_buffer.h"

namespace plat {

BackBuffer::BackBuffer() : surface_(kWidth, kHeight, 0) {}

void BackBuffer::MarkDirtyLocked(const Rect& r) {
    dirty_ = dirty_.Union(r.Intersect({0, 0, kWidth, kHeight}));
}

Rect BackBuffer::TakeDirtyLocked() {
    Rect r = dirty_;
    dirty_ = {};
    return r;
}

}  // namespace plat
