#pragma once
// Restarting the machine, for the server's scheduled restart. The programs link the real
// request (plat_reboot); tests link a stub that fails the test unless the test installed
// a fake, so no test can ever restart the machine.
#include <string>
#include <vector>

namespace plat {

// True when this process may ask for a reboot now (the command is found and the session
// is allowed to run it as far as can be told beforehand).
bool IsSystemRebootPermitted();

// Asks the system to reboot; false when the request could not be made.
bool RequestSystemReboot();

// The argument vector that requests the reboot (default: systemctl reboot).
void SetRebootCommand(std::vector<std::string> argv);
std::vector<std::string> RebootCommand();

}  // namespace plat
