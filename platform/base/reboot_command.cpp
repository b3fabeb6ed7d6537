// The argument vector of the reboot request, shared by the real request and the test stub.
#include <mutex>

#include "platform/base/reboot.h"

namespace plat {
namespace {
std::mutex g_commandLock;
std::vector<std::string> g_command{"systemctl", "reboot"};  // guarded by g_commandLock
}  // namespace

void SetRebootCommand(std::vector<std::string> argv) {
    std::lock_guard<std::mutex> l(g_commandLock);
    g_command = std::move(argv);
}

std::vector<std::string> RebootCommand() {
    std::lock_guard<std::mutex> l(g_commandLock);
    return g_command;
}

}  // namespace plat
