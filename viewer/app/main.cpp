// The recorded-file viewer KOVAViewer. Its only argument, when given, is a recording to open.
#include <string>
#include <vector>

#include <QtWidgets/QApplication>

#include "platform/base/folders.h"
#include "platform/base/signals.h"
#include "viewer/app/viewer_app.h"

int main(int argc, char** argv) {
    plat::InitProcessSignals();
    QApplication app(argc, argv);
    std::vector<std::string> args;
    const QStringList qargs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qargs.size(); ++i) args.push_back(qargs[i].toStdString());
    int status = 1;
    {
        CViewerApp viewer;
        const std::string program = plat::JoinPath(plat::ProgramFolder(), "KOVAViewer");
        if (viewer.InitInstance(plat::ProgramFolder(), program, args)) {
            status = QApplication::exec();
            viewer.ExitInstance();
        }
    }
    return status;
}
