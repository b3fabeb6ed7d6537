#pragma once
// The Qt font of a dialog layout (layer-internal).
#include <QtGui/QFont>

#include "platform/draw/dc_impl.h"
#include "platform/ui/dialog_layout.h"

namespace plat {

struct DialogLayout::FontImpl {
    explicit FontImpl(QFont f) : font(std::move(f)) {}
    QFont font;
};

QFont DialogFont(const DialogTemplate& t);

}  // namespace plat
