#pragma once
// What the viewer session asks of the window that shows it. The dialog implements it with
// its renderer and the platform; tests implement it with fakes.
#include <string>

#include "link.h"

#include <cstdint>

namespace okarin {
struct AviFrameSource;
}

namespace okarin {

class SessionHost : public LinkMaker {
public:
    // Draw the channel into every cell that shows it.
    virtual void DrawChannel(int channel) = 0;
    // The platform's short warning sound; must not block.
    virtual void Beep() = 0;
    // A failure the user must see; the session shows each kind once per channel.
    virtual void ShowMessage(const std::string& text) = 0;
    // Draws the camera name, time and mode on a frame the channel's AVI recorder writes
    // (the dialog draws text; hosts without text leave the frame as it is).
    virtual void StampAviFrame(uint8_t* /*dib*/, const AviFrameSource& /*source*/) {}
};

}  // namespace okarin
