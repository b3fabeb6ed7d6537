// Registers or unregisters a component library for the current user: loads it (only from a
// trusted file, see inproc_server.h) and calls its DllRegisterServer or DllUnregisterServer.
// Needs no administrator: the registrations live in the user's own store.
//
//   OkarinRegister [-u] /absolute/path/to/Library.so
#include <QtWidgets/QApplication>

#include <cstdio>
#include <string>

#include "platform/com/inproc_server.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const bool unregister = args.size() == 3 && args[1] == "-u";
    if (!(args.size() == 2 || unregister)) {
        std::fprintf(stderr, "usage: OkarinRegister [-u] /absolute/path/to/Library.so\n");
        return 2;
    }
    const std::string path = args.last().toStdString();
    std::string why;
    std::unique_ptr<plat::com::InprocServer> library = plat::com::InprocServer::Load(path, &why);
    if (!library) {
        std::fprintf(stderr, "OkarinRegister: %s: %s\n", path.c_str(), why.c_str());
        return 1;
    }
    const plat::com::HRESULT hr = unregister ? library->UnregisterServer() : library->RegisterServer();
    library->Unload();
    if (plat::com::FAILED(hr)) {
        std::fprintf(stderr, "OkarinRegister: %s failed (0x%08X)\n", unregister ? "unregistration" : "registration",
                     static_cast<unsigned>(hr));
        return 1;
    }
    std::printf("%s %s\n", unregister ? "Unregistered" : "Registered", path.c_str());
    return 0;
}
