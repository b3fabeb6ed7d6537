// The monitoring client ZeltRemote.
#include "monitor/remote_app.h"
#include "platform/ui/program_start.h"

int main(int argc, char** argv) {
    plat::ProgramMain program(argc, argv);
    // The client object lives on main's stack throughout Run, whose result is the exit code.
    CRemoteApp client;
    return program.Run(client);
}
