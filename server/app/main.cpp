// The recording server KOVA.
#include <QtWidgets/QApplication>

#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "server/app/dvr_app.h"

int main(int argc, char** argv) {
    plat::InitProcessSignals();
    QApplication app(argc, argv);
    // Closing the main window ends the program through the application object, not Qt.
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    {
        CDvrApp server;
        if (!server.InitInstance(plat::ProgramFolder())) return 1;
        status = QApplication::exec();
        server.ExitInstance();
    }
    return status;
}
