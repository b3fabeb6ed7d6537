#pragma once
// Dialog units of a template: x units are a quarter of the dialog font's average character
// width, y units an eighth of its height, measured on the font at run time.
#include <memory>
#include <string>

#include "platform/draw/geometry.h"
#include "platform/resources/resource_table.h"

namespace plat {

class DialogLayout {
public:
    explicit DialogLayout(const DialogTemplate& t);
    ~DialogLayout();

    int baseX() const { return baseX_; }
    int baseY() const { return baseY_; }
    // Dialog units to pixels.
    Rect ToPixels(int x, int y, int cx, int cy) const;
    Rect ControlRect(const ControlTemplate& c) const { return ToPixels(c.x, c.y, c.cx, c.cy); }
    Size ClientSize() const;
    // Pixels a text needs in the dialog font on one line ('&' marks dropped), and the height
    // of `lines` lines.
    int TextWidth(const std::string& text) const;
    int LineHeight() const;

    struct FontImpl;
    const FontImpl& font() const { return *font_; }

private:
    const DialogTemplate& template_;
    std::unique_ptr<FontImpl> font_;
    int baseX_ = 6;
    int baseY_ = 13;
};

// A control's text with mnemonic marks removed ("&&" stays one '&').
std::string StripMnemonics(const std::string& text);

}  // namespace plat
