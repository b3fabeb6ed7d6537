/*
 * Maps each user-page switch onto CServerServices. Starting remote starts the viewing servers, the
 * web page server and the command server, while stopping remote stops only the viewing server.
 * Modem opening is handed to the modem link's StartOpen.
 */
#include "server/services/server_user_services.h"

#include "platform/modem/modem_devices.h"
#include "platform/net/socket_address.h"
#include "server/services/server_services.h"

bool CServerUserServices::RemoteHasConnections() { return services_.GetRemoteServer().HasConnections(); }

void CServerUserServices::StartRemote() {
    services_.StartRemoteServers();
    services_.StartCommandServer();
}

// Only the viewing server stops here; the web page and command servers are left as they are.
void CServerUserServices::StopRemote() { services_.GetRemoteServer().Stop(); }

void CServerUserServices::StopWebPage() { services_.StopHttpServer(); }

bool CServerUserServices::ModemCarriesCall() { return services_.GetModemLink().IsConnected(); }

void CServerUserServices::OpenModem(const std::string& name) {
    // The user-interface thread never waits for a modem.
    services_.GetModemLink().StartOpen(name, services_.ModemServices());
}

void CServerUserServices::CloseModem() { services_.GetModemLink().Close(); }

std::vector<std::string> CServerUserServices::ModemNames() {
    std::vector<std::string> names;
    EnumTapiDevices(names, 0);
    return names;
}

std::string CServerUserServices::OwnAddress() { return plat::OwnIpv4Address(); }
