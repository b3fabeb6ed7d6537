#pragma once
// The LAN clients seen as the wait dialogs watch a connection, so that one pair of dialogs
// serves the LAN and the modem alike. Both are read on the user-interface thread, where the
// LAN sockets live.
#include "monitor/modem/site_watches.h"
#include "monitor/remote_clients.h"
#include "monitor/remote_setting_client.h"

// Up once the video client is connected; refused when the video client's login was.
class LanConnectionWatch : public monitor::ConnectionWatch {
public:
    explicit LanConnectionWatch(const CRemoteClients& clients) : m_clients(clients) {}
    bool IsConnected() const override { return m_clients.HasConnections(); }
    bool IsLoginRefused() const override { return m_clients.IsLoginRefused() != 0; }

private:
    const CRemoteClients& m_clients;
};

// The settings client's sockets are driven by the loop: the wait only looks for the reply.
class LanSettingsWatch : public monitor::SettingsReplyWatch {
public:
    explicit LanSettingsWatch(const CRemoteSettingClient& client) : m_client(client) {}
    bool HasSettingsReply() const override { return m_client.GetReplyLength() != 0; }

private:
    const CRemoteSettingClient& m_client;
};
