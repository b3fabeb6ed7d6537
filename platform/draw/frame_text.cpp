// Dc::DrawFrameText: the label, time and position texts over every pane of every frame. Laying
// out and rasterising a text through the painter costs more than the picture under it; the
// same text in the same font, colour and box looks the same over any picture, so it is
// rendered once onto a transparent picture of the box and blended from there.
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <algorithm>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/draw/blend.h"
#include "platform/draw/dc.h"
#include "platform/draw/dc_impl.h"

namespace plat {
namespace {

// Text, face, height, width, weight, colour, box width and height, flags.
using TextKey = std::tuple<std::string, std::string, int, int, int, COLORREF, int, int, uint32_t>;

// A rendered text: only the part with ink, and where that part lies in the text's box.
struct InkedText {
    QImage ink;  // null when the text leaves no ink in its box
    QPoint at;
};

// The rectangle of `image` whose pixels are not all transparent; empty when none is.
QRect InkBounds(const QImage& image) {
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (row[x] == 0) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

class FrameTextCache {
public:
    InkedText Get(const std::string& text, Dc::Impl& dc, int width, int height, uint32_t flags) {
        const Font& f = dc.fontSpec;
        TextKey key{text, f.face, f.height, f.width, f.weight, dc.textColour, width, height, flags};
        std::lock_guard<std::mutex> hold(lock_);
        auto it = texts_.find(key);
        if (it != texts_.end()) return it->second;
        // Times and positions change with the frames: the old ones are dropped together.
        if (texts_.size() >= kMaxTexts) texts_.clear();
        QImage rendered(width, height, QImage::Format_ARGB32_Premultiplied);
        rendered.fill(Qt::transparent);
        {
            QPainter p(&rendered);
            p.setFont(dc.QtFont());
            p.setPen(ToQColor(dc.textColour));
            p.drawText(QRect(0, 0, width, height), TextAlignment(flags), QString::fromStdString(text));
        }
        // Most of a text's box is empty: only the inked part is kept and blended.
        const QRect ink = InkBounds(rendered);
        InkedText kept{ink.isEmpty() ? QImage() : rendered.copy(ink), ink.topLeft()};
        return texts_.emplace(std::move(key), std::move(kept)).first->second;
    }

private:
    static constexpr size_t kMaxTexts = 1024;

    std::mutex lock_;
    std::map<TextKey, InkedText> texts_;
};

FrameTextCache& Texts() {
    static FrameTextCache cache;
    return cache;
}

}  // namespace

Rect Dc::DrawFrameText(const std::string& text, const Rect& r, uint32_t flags) {
    return FrameText(text, r, flags, true);
}

Rect Dc::FrameTextArea(const std::string& text, const Rect& r, uint32_t flags) {
    return FrameText(text, r, flags, false);
}

Rect Dc::FrameText(const std::string& text, const Rect& r, uint32_t flags, bool draw) {
    // Text let out of its box, an opaque background or a context that already paints through
    // a painter: the ordinary way.
    const QRect box(r.left, r.top, r.Width(), r.Height());
    const QRect area = impl_->clip.isNull() ? box : box.intersected(impl_->clip);
    const auto touched = [](const QRect& q) {
        return q.isEmpty() ? Rect{} : Rect{q.left(), q.top(), q.right() + 1, q.bottom() + 1};
    };
    if (impl_->painter || impl_->bkMode != TRANSPARENT || (flags & DT_NOCLIP)) {
        if (draw) DrawText(text, r, flags);
        // The painter keeps its own clip: the box is what is known. Text let out of its box
        // may be anywhere.
        constexpr int kAnywhere = 1 << 20;
        return (flags & DT_NOCLIP) ? Rect{-kAnywhere, -kAnywhere, kAnywhere, kAnywhere} : touched(box);
    }
    if (text.empty() || r.IsEmpty()) return {};
    const InkedText rendered = Texts().Get(text, *impl_, r.Width(), r.Height(), flags);
    if (rendered.ink.isNull()) return {};
    const QPoint at = box.topLeft() + rendered.at;
    const bool blended =
        draw ? BlendPremultipliedInto(*impl_->image, at, rendered.ink, area) : CanBlendInto(*impl_->image, rendered.ink);
    if (!blended) {
        if (draw) DrawText(text, r, flags);
        return touched(area);
    }
    return touched(QRect(at, rendered.ink.size()).intersected(area));
}

}  // namespace plat
