/*
 * Draws the caption colour sample and runs the colour dialog, writing the result only when a
 * colour is confirmed.
 */
#include "server/setup/caption_colour.h"

#include "platform/draw/dc.h"
#include "platform/ui/common_dialogs.h"

void DrawColourSample(plat::Dc& dc, plat::Point from, plat::Point to, plat::COLORREF colour) {
    dc.Line(from, to, colour, 10);
}

bool ChooseCaptionColour(plat::COLORREF& colour) {
    plat::COLORREF chosen = plat::Rgb(153, 255, 51);
    if (!plat::ChooseColour(nullptr, chosen)) return false;
    colour = chosen;
    return true;
}
