#pragma once
// Services for the user page that only note what the page asks of them, with two modems to
// choose from.
#include <string>
#include <vector>

#include "server/program_setup/user_services.h"

namespace kova_test {

struct FakeUserServices : IUserPageServices {
    bool connections = false;
    bool call = false;
    bool remoteRunning = true;
    std::vector<std::string> modems{"Modem A", "Modem B"};
    std::vector<std::string> calls;  // what the page asked for, in order
    bool RemoteHasConnections() override { return connections; }
    void StartRemote() override {
        remoteRunning = true;
        calls.push_back("start remote");
    }
    void StopRemote() override {
        remoteRunning = false;
        calls.push_back("stop remote");
    }
    void StopWebPage() override { calls.push_back("stop web page"); }
    bool ModemCarriesCall() override { return call; }
    void OpenModem(const std::string& name) override { calls.push_back("open " + name); }
    void CloseModem() override { calls.push_back("close modem"); }
    std::vector<std::string> ModemNames() override { return modems; }
    std::string OwnAddress() override { return "10.1.2.3"; }
};

}  // namespace kova_test
