/*
 * Captions are drawn glyph by glyph from 5x7 bit rows, each set bit filled as a scale-by-scale
 * square, with characters 6 font pixels apart. DrawCaption paints a near-black copy one pixel down
 * and to the right first, then the text over it.
 */
#include "platform/capture/synthetic_font.h"

#include <cstring>

#include "platform/base/font5x7.h"

namespace plat {
namespace {

void DrawText(SyntheticCanvas& canvas, int x, int y, const char* text, int scale, SceneRgb colour) {
    for (const char* p = text; *p != '\0'; ++p, x += 6 * scale) {
        const uint8_t* rows = Glyph5x7(*p);
        // Bit 0x10 of each row is the left column and 0x01 the right.
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col)
                if (rows[row] & (0x10 >> col))
                    canvas.FillRect(x + col * scale, y + row * scale, x + (col + 1) * scale,
                                    y + (row + 1) * scale, colour);
    }
}

}  // namespace

void DrawCaption(SyntheticCanvas& canvas, int x, int y, const char* text, int scale, SceneRgb colour) {
    DrawText(canvas, x + 1, y + 1, text, scale, {16, 16, 16});
    DrawText(canvas, x, y, text, scale, colour);
}

int CaptionWidth(const char* text, int scale) {
    int n = static_cast<int>(std::strlen(text));
    // There is no gap after the last character: 3 characters at scale 2 are (18 - 1) * 2 = 34
    // pixels wide.
    return n == 0 ? 0 : (6 * n - 1) * scale;
}

}  // namespace plat
