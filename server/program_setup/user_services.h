#pragma once
// What the user page switches while it edits: the remote viewing servers (TCP 912, 913,
// 914), the web page server (80), the answering modem, and where the PC's own address and
// the modem names come from. The command port (81) is never switched here: browser viewers
// keep their command channel while an administrator edits. The server's services serve
// them (server/services/server_user_services.h); tests give fakes.
#include <string>
#include <vector>

class IUserPageServices {
public:
    virtual ~IUserPageServices() = default;
    virtual bool RemoteHasConnections() = 0;
    // Starts the viewing servers and, where they are missing, the web page and command servers.
    virtual void StartRemote() = 0;
    // Stops the viewing servers only.
    virtual void StopRemote() = 0;
    // Ends the web page server.
    virtual void StopWebPage() = 0;
    virtual bool ModemCarriesCall() = 0;
    // Opens the modem for answering without waiting for it.
    virtual void OpenModem(const std::string& name) = 0;
    virtual void CloseModem() = 0;
    virtual std::vector<std::string> ModemNames() = 0;
    virtual std::string OwnAddress() = 0;
};
