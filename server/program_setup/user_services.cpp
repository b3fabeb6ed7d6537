/*
 * Serves the user page's switches over the core. The viewing servers, the web page server and the
 * modem link are reached through the core, while the modem names and the PC's own address come
 * from the platform.
 */
#include "server/program_setup/user_services.h"

#include "platform/modem/modem_devices.h"
#include "platform/net/socket_address.h"
#include "server/core/dvr_core.h"

bool CCoreUserServices::RemoteHasConnections() { return core_.GetRemoteServer().HasConnections(); }

void CCoreUserServices::StartRemote() {
    core_.StartRemoteServers();
    core_.StartCommandServer();
}

// Only the remote server is stopped; the command server and the web page server keep running.
void CCoreUserServices::StopRemote() { core_.GetRemoteServer().Stop(); }

void CCoreUserServices::StopWebPage() { core_.StopHttpServer(); }

bool CCoreUserServices::ModemCarriesCall() { return core_.GetModemLink().IsConnected(); }

// StartOpen returns without waiting for the modem to open.
void CCoreUserServices::OpenModem(const std::string& name) {
    // The user-interface thread never waits for a modem.
    core_.GetModemLink().StartOpen(name, core_.ModemServices());
}

void CCoreUserServices::CloseModem() { core_.GetModemLink().Close(); }

std::vector<std::string> CCoreUserServices::ModemNames() {
    std::vector<std::string> names;
    EnumTapiDevices(names, 0);
    return names;
}

std::string CCoreUserServices::OwnAddress() { return plat::OwnIpv4Address(); }
