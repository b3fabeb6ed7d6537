/*
 * Runs the viewer dialog for one server modally, with the platform's sockets and sound output, and
 * returns DoModal's result.
 */
#include "webcontrol/viewer/viewer_entry.h"

#include "webcontrol/viewer/viewer_dlg.h"
#include "webcontrol/viewer/viewer_profile_key.h"

namespace okarin {

int RunViewer(const std::string& serverAddress) {
    CViewerDlg dialog(serverAddress, kViewerProfileKey);
    return dialog.DoModal();
}

}  // namespace okarin
