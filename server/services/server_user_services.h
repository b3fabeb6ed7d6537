/*
 * Adapts IUserPageServices to a CServerServices that it holds by reference without owning, so that
 * object must outlive this one.
 */
#pragma once
// The user page's switches over the server's services.
#include <string>
#include <vector>

#include "server/program_setup/user_services.h"

class CServerServices;

class CServerUserServices : public IUserPageServices {
public:
    explicit CServerUserServices(CServerServices& services) : services_(services) {}
    bool RemoteHasConnections() override;
    void StartRemote() override;
    void StopRemote() override;
    void StopWebPage() override;
    bool ModemCarriesCall() override;
    void OpenModem(const std::string& name) override;
    void CloseModem() override;
    std::vector<std::string> ModemNames() override;
    std::string OwnAddress() override;

private:
    CServerServices& services_;
};
