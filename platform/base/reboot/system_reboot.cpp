// The real reboot request; linked into the programs only (tests link a stub).
#include "platform/base/process.h"
#include "platform/base/reboot.h"

namespace plat {

// Permitted means: the command is there and this process may execute it. Whether the
// system then agrees (polkit, logind inhibitors) shows only when it runs, in its exit code.
bool IsSystemRebootPermitted() {
    std::vector<std::string> command = RebootCommand();
    return !command.empty() && !FindProgram(command.front()).empty();
}

bool RequestSystemReboot() {
    std::vector<std::string> command = RebootCommand();
    if (command.empty()) return false;
    std::string program = FindProgram(command.front());
    if (program.empty()) return false;
    return RunProgram(program, command) == 0;
}

}  // namespace plat
