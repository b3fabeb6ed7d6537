/*
 * Implements the drawing context on Qt, either over a surface's image or over a painter the window
 * layer supplies. A context over a surface starts a painter only when an operation needs one.
 * Until then, FrameRect, the stretch paths and SetClipRect write into the image directly and keep
 * their own clip rectangle. Once Impl::Painter() has created a painter, every later call goes
 * through it. Colour, font and background settings live in Impl and are read by the text calls;
 * the font is converted lazily after each SelectFont.
 */
#include "platform/draw/dc.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QImage>

#include <algorithm>

#include "platform/draw/dc_impl.h"
#include "platform/draw/stretch.h"
#include "platform/draw/surface.h"

namespace plat {

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

QFont ToQFont(const Font& f) {
    QString face = QString::fromStdString(f.face);
    // These faces, and an empty name, fall back to DejaVu Sans, so a program's usual dialog fonts
    // resolve to a face the platform has.
    if (face.compare("Microsoft Sans Serif", Qt::CaseInsensitive) == 0 ||
        face.compare("MS Sans Serif", Qt::CaseInsensitive) == 0 ||
        face.compare("MS Shell Dlg", Qt::CaseInsensitive) == 0 || face.isEmpty())
        face = "DejaVu Sans";
    QFont font(face);
    // A height of zero or less takes 13 pixels, the Font default.
    font.setPixelSize(f.height > 0 ? f.height : 13);
    font.setWeight(f.weight >= 600 ? QFont::Bold : QFont::Normal);
    if (f.width > 0) {
        // Stretch the face so its average character is `width` pixels wide.
        QFontMetrics m(font);
        int avg = m.averageCharWidth();
        // Stretch is a percentage of the natural width: width 8 over an average of 6 gives 133,
        // and the clamp keeps results within 25 to 400.
        if (avg > 0) font.setStretch(std::clamp(f.width * 100 / avg, 25, 400));
    }
    return font;
}

Dc::Dc(Surface& surface) : impl_(std::make_unique<Impl>(&surface.image())) {}

Dc::Dc(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Dc::~Dc() = default;

// Rect's right and bottom are exclusive, so its Width and Height are exactly QRect's sizes.
static QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

void Dc::FillSolidRect(const Rect& r, COLORREF colour) { impl_->Painter().fillRect(ToQRect(r), ToQColor(colour)); }

namespace {

bool IsRgb32(const QImage& image) {
    const QImage::Format f = image.format();
    return f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 || f == QImage::Format_ARGB32_Premultiplied;
}

// An opaque fill of `r` (limited to the image and `clip`) straight into a 32-bit image.
void FillRgb32(QImage& image, QRect r, const QRect& clip, COLORREF colour) {
    r = r.intersected(image.rect());
    // A null clip means no limit; an empty one would instead leave nothing to fill.
    if (!clip.isNull()) r = r.intersected(clip);
    if (r.isEmpty()) return;
    const QRgb pixel = qRgb(GetRValue(colour), GetGValue(colour), GetBValue(colour));
    for (int y = r.top(); y <= r.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // QRect's right() is inclusive, so the fill runs to right() + 1 to cover the last column.
        std::fill(row + r.left(), row + r.right() + 1, pixel);
    }
}

}  // namespace

void Dc::FrameRect(const Rect& r, COLORREF colour) {
    // Four one-pixel strips; the bottom and right edges sit at bottom - 1 and right - 1 because
    // those bounds are exclusive.
    const QRect edges[4] = {QRect(r.left, r.top, r.Width(), 1), QRect(r.left, r.bottom - 1, r.Width(), 1),
                            QRect(r.left, r.top, 1, r.Height()), QRect(r.right - 1, r.top, 1, r.Height())};
    // The alarm and selection borders come with every frame of a cell: without a painter
    // yet, they go straight into the image rather than beginning one.
    if (!impl_->painter && IsRgb32(*impl_->image)) {
        for (const QRect& e : edges) FillRgb32(*impl_->image, e, impl_->clip, colour);
        return;
    }
    QPainter& p = impl_->Painter();
    const QColor c = ToQColor(colour);
    for (const QRect& e : edges) p.fillRect(e, c);
}

void Dc::Line(Point from, Point to, COLORREF colour, int width) {
    QPainter& p = impl_->Painter();
    p.setPen(QPen(ToQColor(colour), width));
    p.drawLine(from.x, from.y, to.x, to.y);
}

void Dc::SelectFont(const Font& font) {
    // Clearing fontReady makes the next QtFont() convert the new specification; until then the old
    // QFont is unused.
    impl_->fontSpec = font;
    impl_->fontReady = false;
}

COLORREF Dc::SetTextColor(COLORREF colour) {
    // Returns the previous colour so a caller can put it back afterwards; SetBkColor and SetBkMode
    // work the same way.
    COLORREF old = impl_->textColour;
    impl_->textColour = colour;
    return old;
}

COLORREF Dc::SetBkColor(COLORREF colour) {
    COLORREF old = impl_->bkColour;
    impl_->bkColour = colour;
    return old;
}

int Dc::SetBkMode(int mode) {
    int old = impl_->bkMode;
    impl_->bkMode = mode;
    return old;
}

int TextAlignment(uint32_t flags) {
    // Centre wins over right and vertical centre over bottom: DT_CENTER|DT_RIGHT centres the text.
    int align = (flags & DT_CENTER) ? Qt::AlignHCenter : (flags & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    align |= (flags & DT_VCENTER) ? Qt::AlignVCenter : (flags & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    // Without DT_SINGLELINE the text wraps at word boundaries inside the rectangle.
    if (!(flags & DT_SINGLELINE)) align |= Qt::TextWordWrap;
    return align;
}

void Dc::DrawText(const std::string& text, const Rect& r, uint32_t flags) {
    QPainter& p = impl_->Painter();
    if (impl_->bkMode == OPAQUE) p.fillRect(ToQRect(r), ToQColor(impl_->bkColour));
    p.setFont(impl_->QtFont());
    p.setPen(ToQColor(impl_->textColour));
    // The save and restore confine the added clip to this call; the font and pen set before it
    // stay on the painter.
    p.save();
    if (!(flags & DT_NOCLIP)) p.setClipRect(ToQRect(r), Qt::IntersectClip);
    p.drawText(ToQRect(r), TextAlignment(flags), QString::fromStdString(text));
    p.restore();
}

void Dc::TextOut(int x, int y, const std::string& text) {
    QPainter& p = impl_->Painter();
    p.setFont(impl_->QtFont());
    QFontMetrics m(impl_->QtFont());
    QString s = QString::fromStdString(text);
    if (impl_->bkMode == OPAQUE)
        p.fillRect(QRect(x, y, m.horizontalAdvance(s), m.height()), ToQColor(impl_->bkColour));
    p.setPen(ToQColor(impl_->textColour));
    // `y` is the top of the text line while the painter draws at the baseline, so the font's
    // ascent is added.
    p.drawText(x, y + m.ascent(), s);
}

Size Dc::GetTextExtent(const std::string& text) {
    QFontMetrics m(impl_->QtFont());
    return {m.horizontalAdvance(QString::fromStdString(text)), m.height()};
}

namespace {

QPainter::CompositionMode ModeOf(RasterOp op) {
    switch (op) {
        case RasterOp::And: return QPainter::RasterOp_SourceAndDestination;
        case RasterOp::Or: return QPainter::RasterOp_SourceOrDestination;
        // Copy falls here: source-over of a picture without alpha, as RGB32 images are, replaces
        // the destination.
        default: return QPainter::CompositionMode_SourceOver;
    }
}

void DrawImage(QPainter& p, const QRect& dest, const QImage& img, RasterOp op) {
    p.save();
    p.setCompositionMode(ModeOf(op));
    p.drawImage(dest, img);
    p.restore();
}

}  // namespace

// A plain copy into an image with no transform and at most a rectangular clip goes the
// direct way (stretch.h); anything else through the painter.
bool Dc::StretchDibFast(const Rect& dest, int width, int height, const uint8_t* dib, RasterOp op) {
    if (op != RasterOp::Copy) return false;
    // A DIB stores its rows bottom-up. Starting at the last stored row with a negative step reads
    // it top-down: for width 10 and height 4, rowBytes is 30, the start is dib + 90 and the step
    // is -30.
    const ptrdiff_t rowBytes = static_cast<ptrdiff_t>(width) * 3;
    return StretchFast(dest, {dib + (height - 1) * rowBytes, -rowBytes, width, height, false});
}

bool Dc::StretchFast(const Rect& dest, const Picture24& picture) {
    const QRect target = ToQRect(dest);
    // With no painter yet, the image and the context's own clip are all that limit the copy.
    if (!impl_->painter) {
        QRect area = target.intersected(impl_->image->rect());
        if (!impl_->clip.isNull()) area = area.intersected(impl_->clip);
        return StretchInto(*impl_->image, target, area, picture);
    }
    QPainter& p = *impl_->painter;
    auto* image = dynamic_cast<QImage*>(p.device());
    // The direct path needs a QImage device without a transform; anything else returns false so
    // the caller uses the painter.
    if (!image || p.transform().type() != QTransform::TxNone) return false;
    QRect area = target.intersected(image->rect());
    if (p.hasClipping()) {
        const QRegion clip = p.clipRegion();
        // A clip made of several rectangles cannot be expressed as one area, so it also falls back
        // to the painter.
        if (clip.rectCount() > 1) return false;
        area = area.intersected(clip.boundingRect());
    }
    return StretchInto(*image, target, area, picture);
}

void Dc::StretchDib(const Rect& dest, int width, int height, const uint8_t* dib, RasterOp op) {
    if (width <= 0 || height <= 0 || !dib) return;
    // Only plain copies take the direct path; And and Or always build an image and use the
    // painter's raster modes.
    if (StretchDibFast(dest, width, height, dib, op)) return;
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        // Row y of the image comes from stored row height - 1 - y, and each pixel's bytes are read
        // in blue, green, red order.
        const uint8_t* row = dib + static_cast<size_t>(height - 1 - y) * width * 3;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) out[x] = qRgb(row[3 * x + 2], row[3 * x + 1], row[3 * x]);
    }
    DrawImage(impl_->Painter(), ToQRect(dest), img, op);
}

void Dc::StretchRgb(const Rect& dest, int width, int height, const uint8_t* rgb, int stride) {
    if (width <= 0 || height <= 0 || !rgb) return;
    // When the direct path declines, the rows are converted to an RGB32 image and drawn through
    // the painter with the same copy mode.
    if (StretchFast(dest, {rgb, stride, width, height, true})) return;
    QImage img(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = rgb + static_cast<ptrdiff_t>(y) * stride;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < width; ++x) out[x] = qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]);
    }
    DrawImage(impl_->Painter(), ToQRect(dest), img, RasterOp::Copy);
}

void Dc::DrawRgb(int x, int y, int width, int height, const uint8_t* rgb, RasterOp op) {
    if (width <= 0 || height <= 0 || !rgb) return;
    QImage img(width, height, QImage::Format_RGB32);
    for (int j = 0; j < height; ++j) {
        const uint8_t* row = rgb + static_cast<size_t>(j) * width * 3;
        auto* out = reinterpret_cast<QRgb*>(img.scanLine(j));
        for (int i = 0; i < width; ++i) out[i] = qRgb(row[3 * i], row[3 * i + 1], row[3 * i + 2]);
    }
    // The destination has the picture's own size, so the painter draws it unscaled.
    DrawImage(impl_->Painter(), QRect(x, y, width, height), img, op);
}

void Dc::DrawSurface(int x, int y, const Surface& surface, RasterOp op) {
    QPainter& p = impl_->Painter();
    p.save();
    p.setCompositionMode(ModeOf(op));
    p.drawImage(QPoint(x, y), surface.image());
    p.restore();
}

// paintBox is set by the window layer only while a window paints; a context over a surface keeps
// it empty, meaning no limit.
Rect Dc::GetClipBox() const { return impl_->paintBox; }

void Dc::SetClipRect(const Rect& r) {
    if (!impl_->painter) {
        // Without a painter the clip is only stored; Impl::Painter() applies it if a painter is
        // begun later. An empty rectangle stores a null QRect, meaning no limit.
        impl_->clip = r.IsEmpty() ? QRect() : ToQRect(r);
    } else if (r.IsEmpty()) {
        // With a painter, an empty rectangle switches clipping off rather than clipping everything
        // away.
        impl_->painter->setClipping(false);
    } else {
        impl_->painter->setClipRect(ToQRect(r));
    }
}

}  // namespace plat
