// The recorded-file viewer KOVAViewer. Its only argument, when given, is a recording to open.
#include <string>
#include <vector>

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>

#include "platform/base/folders.h"
#include "platform/ui/program_start.h"
#include "viewer/app/viewer_app.h"

int main(int argc, char** argv) {
    plat::ProgramMain program(argc, argv);
    std::vector<std::string> args;
    const QStringList qargs = QCoreApplication::arguments();
    for (qsizetype i = 1; i < qargs.size(); ++i) args.push_back(qargs[i].toStdString());
    CViewerApp viewer;
    return program.Run(viewer, plat::JoinPath(plat::ProgramFolder(), "KOVAViewer"), args);
}
