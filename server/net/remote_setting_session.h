#pragma once
// One TCP 913 connection. It gathers a request whole (263 + N bytes) before anything is done
// with it, and the request must be complete within the server's deadline from its first
// byte; its handler answers it (see CSettingsRequestHandler). A request that cannot be a set
// (N out of bounds) closes the connection.
#include <cstdint>

#include "lib/protocol/settings_protocol.h"
#include "server/net/remote_session.h"
#include "server/net/settings_request_handler.h"

class CRemoteSettingSession : public CRemoteSession {
public:
    explicit CRemoteSettingSession(CRemoteServer& server);
    // Idle as any connection, or a request begun and not complete within the deadline.
    bool IsIdle(plat::Tick now, uint32_t idleMs) const override;

protected:
    void OnReceive() override;

private:
    settings_protocol::SettingsGatherer gatherer_;
    plat::Tick requestStart_ = 0;
    CSettingsRequestHandler handler_;
};
