#pragma once
// The display setup sheet: the rename page and the colour page, in that order. The opener
// rewrites the configuration file after OK and after Cancel.
#include <string>

#include "platform/ui/property_sheet.h"
#include "server/setup/color_setup_page.h"
#include "server/setup/rename_page.h"

class CDvrCore;

class COtherSetup : public plat::PropertySheet {
public:
    // `capture` (may be null) must outlive the sheet.
    COtherSetup(const std::string& caption, plat::Wnd* parent, CDvrCore* core, ICaptureControls* capture,
                int firstPage = 0);

    // Logs "Program configurate" and runs the sheet; IDOK or IDCANCEL.
    int DoModal();

    CRenamePage& RenamePage() { return rename_; }
    CColorSetupPage& ColorPage() { return color_; }

private:
    CRenamePage rename_;
    CColorSetupPage color_;
};
