// The recording server KOVA.
#include "platform/ui/program_start.h"
#include "server/app/dvr_app.h"

// The exit code is whatever the program's run loop returns for this server.
int main(int argc, char** argv) {
    plat::ProgramMain program(argc, argv);
    CDvrApp server;
    return program.Run(server);
}
