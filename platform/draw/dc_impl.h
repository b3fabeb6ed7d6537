#pragma once
// The Qt side of plat::Dc, for the window layer.
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <memory>

#include "platform/draw/dc.h"

namespace plat {

struct Dc::Impl {
    explicit Impl(QPainter* p) : painter(p) {}
    QPainter* painter;
    std::unique_ptr<QPainter> owned;
    COLORREF textColour = 0;
    COLORREF bkColour = Rgb(255, 255, 255);
    int bkMode = OPAQUE;
    QFont font;
    Rect paintBox;  // set while a window paints
};

QFont ToQFont(const Font& f);
QColor ToQColor(COLORREF c);

}  // namespace plat
