#pragma once
// The LAN clients seen as the wait dialogs watch a connection, so that one pair of dialogs
// serves the LAN and the modem alike. Both are read on the user-interface thread, where the
// LAN sockets live.
#include "monitor/modem/site_watches.h"
#include "monitor/remote_clients.h"
#include "monitor/remote_setting_client.h"

// Up once the video client is connected. A refused login is taken down and told by the
// clients' per-tick step, whose message the user sees once; the wait then ends with it, as
// it does when the connection came up and ended before the wait looked.
class LanConnectionWatch : public monitor::ConnectionWatch {
public:
    explicit LanConnectionWatch(const CRemoteClients& clients)
        : m_clients(clients), m_nOver(clients.ConnectionsOver()) {}
    bool IsConnected() const override { return m_clients.HasConnections(); }
    bool IsLoginRefused() const override { return false; }
    bool IsOver() const override { return m_clients.ConnectionsOver() != m_nOver; }

private:
    const CRemoteClients& m_clients;
    unsigned m_nOver;
};

// The settings client's sockets are driven by the loop: the wait only looks for the reply.
class LanSettingsWatch : public monitor::SettingsReplyWatch {
public:
    explicit LanSettingsWatch(const CRemoteSettingClient& client) : m_client(client) {}
    bool HasSettingsReply() const override { return m_client.GetReplyLength() != 0; }
    bool HasFailed() const override { return !m_client.LastError().empty(); }

private:
    const CRemoteSettingClient& m_client;
};
