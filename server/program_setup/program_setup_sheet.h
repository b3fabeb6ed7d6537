#pragma once
// The program setup sheet: the general page, the camera page and the user page, in that
// order, over the core. The opener rewrites the configuration file after OK.
#include <string>

#include "platform/ui/property_sheet.h"
#include "server/setup/camera_setup_page.h"
#include "server/setup/capture_controls.h"
#include "server/program_setup/general_setup_page.h"
#include "server/program_setup/user_services.h"
#include "server/program_setup/user_setup_page.h"

class CDvrCore;

class CVISKSetup : public plat::PropertySheet {
public:
    // `capture` (the devices the camera page changes) and `services` (what the user page
    // switches) may be null and must outlive the sheet.
    CVISKSetup(const std::string& caption, plat::Wnd* parent, CDvrCore* core, ICaptureControls* capture,
               int firstPage = 0, IUserPageServices* services = nullptr);

    // Logs "Program configurate" and runs the sheet; IDOK or IDCANCEL.
    int DoModal();

    CGeneralSetupPage& GeneralPage() { return general_; }
    CCameraSetupPage& CameraPage() { return camera_; }
    CUserSetupPage& UserPage() { return user_; }

private:
    CDvrCore* core_;
    CGeneralSetupPage general_;
    CCameraSetupPage camera_;
    CUserSetupPage user_;
};
