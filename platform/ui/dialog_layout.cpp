/*
 * Converts a dialog template's units to pixels using the template's font. The constructor measures
 * that font once and derives the two bases. ToPixels scales positions and sizes by them with
 * rounding, and text widths are measured without mnemonic marks.
 */
#include "platform/ui/dialog_layout.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetrics>

#include "platform/ui/dialog_layout_font.h"

namespace plat {

std::string StripMnemonics(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            // "&&" gives one '&' and skips its second mark; a lone '&', even a trailing one, is
            // dropped.
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
            continue;
        }
        out += text[i];
    }
    return out;
}

QFont DialogFont(const DialogTemplate& t) {
    Font f;
    if (t.fontName && *t.fontName) f.face = t.fontName;
    // Points at 96 dots an inch; the programs' dialogs use 8 points.
    int points = t.pointSize > 0 ? t.pointSize : 8;
    // Points to pixels, rounded to nearest: 8 points gives (768 + 36) / 72 = 10.
    f.height = (points * 96 + 36) / 72;
    return ToQFont(f);
}

DialogLayout::DialogLayout(const DialogTemplate& t)
    : template_(t), font_(std::make_unique<FontImpl>(DialogFont(t))) {
    QFontMetrics m(font_->font);
    // The average width over the Latin letters, rounded as the system does.
    int w = m.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // An advance of 312 gives 312 / 26 = 12, then (12 + 1) / 2 = 6.
    baseX_ = std::max(1, (w / 26 + 1) / 2);
    baseY_ = std::max(1, m.height());
}

DialogLayout::~DialogLayout() = default;

Rect DialogLayout::ToPixels(int x, int y, int cx, int cy) const {
    // Rounded to nearest: with baseX 6, 10 units give (60 + 2) / 4 = 15.
    auto mx = [this](int v) { return (v * baseX_ + 2) / 4; };
    auto my = [this](int v) { return (v * baseY_ + 4) / 8; };
    // The size is converted apart from the origin, so a control's width depends only on cx.
    int left = mx(x), top = my(y);
    return {left, top, left + mx(cx), top + my(cy)};
}

Size DialogLayout::ClientSize() const {
    Rect r = ToPixels(0, 0, template_.cx, template_.cy);
    return {r.Width(), r.Height()};
}

int DialogLayout::TextWidth(const std::string& text) const {
    QFontMetrics m(font_->font);
    return m.horizontalAdvance(QString::fromStdString(StripMnemonics(text)));
}

int DialogLayout::LineHeight() const { return QFontMetrics(font_->font).height(); }

}  // namespace plat
