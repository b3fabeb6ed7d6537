#pragma once
// The Qt side of plat::Dc, for the window layer.
#include <QtGui/QFont>
#include <QtGui/QPainter>
#include <memory>

#include "platform/draw/dc.h"

namespace plat {

QFont ToQFont(const Font& f);

struct Dc::Impl {
    explicit Impl(QPainter* p) : painter(p) {}
    // A context over a surface begins its painter only when a drawing needs one: pictures
    // and cached texts go straight into the image, and they are what comes with every frame.
    explicit Impl(QImage* target) : painter(nullptr), image(target) {}

    QPainter& Painter() {
        if (!painter) {
            owned = std::make_unique<QPainter>(image);
            painter = owned.get();
            if (!clip.isNull()) painter->setClipRect(clip);
        }
        return *painter;
    }
    // The selected font, converted when first asked for.
    const QFont& QtFont() {
        if (!fontReady) {
            font = ToQFont(fontSpec);
            fontReady = true;
        }
        return font;
    }

    QPainter* painter;
    std::unique_ptr<QPainter> owned;
    QImage* image = nullptr;  // the surface of a context made over one
    QRect clip;               // its clip while it has no painter (null: none)
    COLORREF textColour = 0;
    COLORREF bkColour = Rgb(255, 255, 255);
    int bkMode = OPAQUE;
    Font fontSpec;
    QFont font;
    bool fontReady = false;
    Rect paintBox;  // set while a window paints
};
QColor ToQColor(COLORREF c);
// The painter's alignment for DrawText's flags.
int TextAlignment(uint32_t flags);

}  // namespace plat
