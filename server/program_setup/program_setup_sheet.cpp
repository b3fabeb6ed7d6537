/*
 * Assembles the program setup sheet. The general and user pages get the core itself, while the
 * camera page gets the core's channel set and profile only when a core exists. The capture
 * controls and the user services pass through as given, and each modal run is logged first.
 */
#include "server/program_setup/program_setup_sheet.h"

#include "lib/persistence/log_writer.h"
#include "server/core/dvr_core.h"

CVISKSetup::CVISKSetup(const std::string& caption, plat::Wnd* parent, CDvrCore* core, ICaptureControls* capture,
                       int firstPage, IUserPageServices* services)
    : plat::PropertySheet(caption, parent, firstPage), core_(core) {
    general_.SetCore(core);
    if (core) {
        camera_.SetChannelSet(&core->GetDvrSystem());
        camera_.SetProfile(&core->GetProfile());
    }
    camera_.SetCapture(capture);
    user_.SetCore(core);
    user_.SetServices(services);
    AddPage(&general_);
    AddPage(&camera_);
    AddPage(&user_);
}

int CVISKSetup::DoModal() {
    AppendLogLine("Control.log", "Program configurate");
    return plat::PropertySheet::DoModal();
}
