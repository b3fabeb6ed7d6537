#pragma once
// What the channel set asks of the main window for the video area's mouse handling: the window
// that owns its popup menu and dialogs, the administrator password to check the prompt's entry
// against, and the dialogs of the setup screens. The main window implements it; tests record
// the calls.
#include <string>

#include "platform/draw/geometry.h"

namespace plat {
class Wnd;
}

class IDvrSystemHost {
public:
    virtual ~IDvrSystemHost() = default;

    // The main window (menu commands are posted to it), or null.
    virtual plat::Wnd* GetOwnerWindow() = 0;
    // The administrator password (the core's).
    virtual std::string GetAdminPassword() = 0;
    // The renaming dialog with the channel's name and text colour; true on OK, with the new
    // values in `name` and `colour`.
    virtual bool RunRenameDialog(int channel, std::string& name, plat::COLORREF& colour) = 0;
    // The camera setup sheet of the channel with `caption`; true on OK.
    virtual bool RunCameraSetupSheet(int channel, const std::string& caption) = 0;
    // The picture dialog of the channel; true on OK.
    virtual bool RunPictureDialog(int channel) = 0;
};
