#pragma once
// Draws the sixteen channels into the viewer's 640x480 video area, cell by cell as the
// layout says: the picture stretched to the cell, the camera name or status text, the alarm
// or selection frames, and the live or playback label with the frame time. It draws into the
// dialog's back buffer, which the dialog repaints from, so a cell never flickers.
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
    void DrawCell(CCameraChannel& channel, int cell, plat::Tick now);

    CViewerSession& session_;
    plat::BackBuffer& buffer_;
};

}  // namespace okarin
