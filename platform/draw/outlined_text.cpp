// Dc::DrawOutlinedText: texts drawn over live pictures. Rendering a text with its outline
// takes nine passes of the glyphs; the result is kept as a picture with an alpha channel
// and blended in one step the next time the same text comes in the same font and colours.
#include <QtGui/QFontMetrics>
#include <QtGui/QImage>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/draw/blend.h"
#include "platform/draw/dc.h"
#include "platform/draw/dc_impl.h"

namespace plat {
namespace {

// Text, face, height, width, weight, colour, outline: the font as selected, so a hit needs
// neither a converted font nor a converted text.
using SpriteKey = std::tuple<std::string, std::string, int, int, int, COLORREF, COLORREF>;

class SpriteCache {
public:
    // The picture of `text` with one pixel of outline on every side; its advance is the
    // width less two.
    QImage Get(const std::string& text, Dc::Impl& dc, COLORREF outline) {
        const Font& f = dc.fontSpec;
        SpriteKey key{text, f.face, f.height, f.width, f.weight, dc.textColour, outline};
        std::lock_guard<std::mutex> hold(lock_);
        auto it = sprites_.find(key);
        if (it != sprites_.end()) return it->second;
        // Names and labels are few; a program that draws ever new texts only rebuilds.
        if (sprites_.size() >= kMaxSprites) sprites_.clear();
        QImage sprite = Render(QString::fromStdString(text), dc.QtFont(), dc.textColour, outline);
        return sprites_.emplace(std::move(key), std::move(sprite)).first->second;
    }

private:
    static constexpr size_t kMaxSprites = 512;

    static QImage Render(const QString& text, const QFont& font, COLORREF colour, COLORREF outline) {
        const QFontMetrics m(font);
        QImage sprite(m.horizontalAdvance(text) + 2, m.height() + 2, QImage::Format_ARGB32_Premultiplied);
        sprite.fill(Qt::transparent);
        if (sprite.width() <= 2) return sprite;
        QPainter p(&sprite);
        p.setFont(font);
        p.setPen(ToQColor(outline));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) p.drawText(1 + dx, 1 + dy + m.ascent(), text);
        p.setPen(ToQColor(colour));
        p.drawText(1, 1 + m.ascent(), text);
        return sprite;
    }

    std::mutex lock_;
    std::map<SpriteKey, QImage> sprites_;
};

SpriteCache& Sprites() {
    static SpriteCache cache;
    return cache;
}

}  // namespace

void Dc::DrawOutlinedText(const std::string& text, const Rect& r, uint32_t flags, COLORREF outline) {
    if (text.empty() || r.IsEmpty()) return;
    const QImage sprite = Sprites().Get(text, *impl_, outline);
    // The text itself starts one pixel into the picture, where DrawText would put it.
    const int advance = sprite.width() - 2;
    int x = r.left;
    if (flags & DT_RIGHT)
        x = r.right - advance;
    else if (flags & DT_CENTER)
        x = r.left + (r.Width() - advance) / 2;
    const QRect box(r.left, r.top, r.Width(), r.Height());
    if (!impl_->painter) {
        const QRect area = impl_->clip.isNull() ? box : box.intersected(impl_->clip);
        if (BlendPremultipliedInto(*impl_->image, QPoint(x - 1, r.top - 1), sprite, area)) return;
    }
    QPainter& p = impl_->Painter();
    p.save();
    p.setClipRect(box, Qt::IntersectClip);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.drawImage(QPoint(x - 1, r.top - 1), sprite);
    p.restore();
}

}  // namespace plat
