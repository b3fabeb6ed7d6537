// The recording server KOVA.
#include <QtWidgets/QApplication>

#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "platform/profile/profile.h"
#include "server/app/dvr_app.h"

int main(int argc, char** argv) {
    plat::InitProcessSignals();
    QApplication app(argc, argv);
    // Settings are written on a thread of their own: the window never waits for the disk.
    plat::Profile::SetWriteBehind(true);
    // Closing the main window ends the program through the application object, not Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    {
        CDvrApp server;
        if (server.InitInstance(plat::ProgramFolder())) {
            status = QApplication::exec();
            server.ExitInstance();
        }
    }
    // Whatever is still queued reaches the profile before the program ends.
    plat::Profile::SetWriteBehind(false);
    return status;
}
