// The monitoring client ZeltRemote.
#include <QtWidgets/QApplication>

#include "monitor/remote_app.h"
#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "platform/profile/profile.h"

int main(int argc, char** argv) {
    plat::InitProcessSignals();
    QApplication app(argc, argv);
    plat::Profile::SetWriteBehind(true);
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 1;
    {
        CRemoteApp client;
        if (client.InitInstance(plat::ProgramFolder())) {
            status = QApplication::exec();
            client.ExitInstance();
        }
    }
    plat::Profile::SetWriteBehind(false);
    return status;
}
