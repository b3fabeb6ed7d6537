#pragma once
// Draws the sixteen channels into the viewer's 640x480 video area, cell by cell as the
// layout says: the picture stretched to the cell, the camera name or status text, the alarm
// or selection frames, and the live or playback label with the frame time. It draws into the
// dialog's back buffer, which the dialog repaints from, so a cell never flickers.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "platform/draw/dc.h"
#include "webcontrol/viewer/session/viewer_session.h"

namespace okarin {

class CLayoutRenderer {
public:
    CLayoutRenderer(CViewerSession& session, plat::BackBuffer& buffer) : session_(session), buffer_(buffer) {}

    // Draws `channel` into every cell of the current layout that shows it, then steps the
    // camera sequence when it is due.
    void DrawChannel(int channel);
    // Blacks out the whole video area (a layout change leaves no old cells behind).
    void Clear();

    // The status text of a channel's cell, or its camera name.
    static std::string CellText(CCameraChannel& channel);
    // The font of the camera name and the recording mark, and that of the bottom line (the
    // frame time and the live or playback label).
    static plat::Font CellFont();
    static plat::Font TimeLineFont();

private:
    // One text over a cell's picture, and the rectangle its ink covers.
    struct OverText {
        std::string text;
        plat::Rect box;
        uint32_t flags = 0;
        plat::COLORREF colour = 0;
        bool timeLine = false;  // in the time line's face, else the cell's
        plat::Rect inked;
        // The same text drawn the same way: its ink lands in the same place.
        bool Same(const OverText& o) const {
            return text == o.text && box == o.box && flags == o.flags && colour == o.colour && timeLine == o.timeLine;
        }
    };
    // What a cell of the buffer shows, so that the channel's next picture draws again only
    // what changed: the blocks of the picture that changed, the texts that changed or lie
    // over what is drawn again, and the ring where the alarm and selection frames go when
    // frames were or are drawn there. The rest of the cell already shows the new picture.
    struct CellShown {
        int channel = -1;  // none known
        plat::Rect rect;
        uint64_t clears = 0;   // of the buffer, at the draw
        uint64_t picture = 0;  // the channel's picture, by its change count
        bool framed = false;
        std::vector<OverText> texts;
    };

    void DrawCell(CCameraChannel& channel, int cell, plat::Tick now);
    // The texts over the cell's picture now, in the order they are drawn, their ink not yet
    // known: the name first, under the frames, then the others, over them.
    std::vector<OverText> CellTexts(CCameraChannel& channel, const plat::Rect& cell);
    // The rectangles of `cell` to draw the picture into again, into dirty_, and which texts
    // to draw again, into redraw_, with the ink of every text found; false when the whole
    // cell is drawn.
    bool PlanCell(plat::Dc& dc, CCameraChannel& channel, const CellShown& shown, const plat::Rect& cell, bool framed,
                  std::vector<OverText>& texts);

    CViewerSession& session_;
    plat::BackBuffer& buffer_;
    std::array<CellShown, LayoutModel::kMaxCells> shown_;
    uint64_t clears_ = 0;
    std::vector<plat::Rect> dirty_;
    std::vector<bool> redraw_;
};

}  // namespace okarin
