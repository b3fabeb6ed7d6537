/*
 * Builds the display setup sheet. The rename page gets the core's channel set, and the colour page
 * gets the channel set and the profile, only when a core is given. The capture controls pass
 * through either way, and each modal run is logged first.
 */
#include "server/program_setup/display_setup_sheet.h"

#include "lib/persistence/log_writer.h"
#include "server/core/dvr_core.h"

COtherSetup::COtherSetup(const std::string& caption, plat::Wnd* parent, CDvrCore* core, ICaptureControls* capture,
                         int firstPage)
    : plat::PropertySheet(caption, parent, firstPage) {
    if (core) {
        rename_.SetChannelSet(&core->GetDvrSystem());
        color_.SetChannelSet(&core->GetDvrSystem());
        color_.SetProfile(&core->GetProfile());
    }
    color_.SetCapture(capture);
    AddPage(&rename_);
    AddPage(&color_);
}

int COtherSetup::DoModal() {
    AppendLogLine("Control.log", "Program configurate");
    return plat::PropertySheet::DoModal();
}
