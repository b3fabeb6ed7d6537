#pragma once
// The settings a whole-program test gives the server before it starts: which cameras record
// and how, and the accounts. Written with the server's own code into the program's profile
// and configuration file, as the setup screens would leave them.
#include <string>
#include <vector>

#include "server_program.h"

namespace kova_test {

enum class Recording { kOff, kContinuous, kOnMotion };

struct ServerAccount {
    std::string name;
    std::string password;
    int flags = 0;  // UserAccount rights
};

struct ServerSetup {
    int cameras = 4;  // cameras the program will find (two per simulated device)
    // How camera 0, 1, ... records; cameras past the list do not.
    std::vector<Recording> recording;
    int frameRate = 2;
    std::vector<ServerAccount> accounts;
    int ptzPort = -1;  // pan/tilt/zoom on, sending on this serial port index (0 to 3); -1: off
};

// Writes the profile and the configuration file `server` reads at start, and makes the
// recording folder; returns that folder ("<data folder>/recordings").
std::string WriteServerSetup(const ServerProgram& server, const ServerSetup& setup);

}  // namespace kova_test
