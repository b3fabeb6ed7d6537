// The real reboot request; linked into the programs only (tests link a stub).
#include <mutex>

#include "platform/base/process.h"
#include "platform/base/reboot.h"

namespace plat {
namespace {
std::mutex g_lock;
std::vector<std::string> g_command{"systemctl", "reboot"};  // guarded by g_lock
}  // namespace

void SetRebootCommand(std::vector<std::string> argv) {
    std::lock_guard<std::mutex> l(g_lock);
    g_command = std::move(argv);
}

std::vector<std::string> RebootCommand() {
    std::lock_guard<std::mutex> l(g_lock);
    return g_command;
}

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
