#pragma once
// One TCP 913 connection. A request is gathered whole (263 + N bytes) before anything is
// done with it, and must be complete within the server's deadline from its first byte. The
// login needs the remote-setting right. A get is answered with the camera's settings; a set
// is checked whole and queued for the core tick, after which the connection is closed
// without a reply. A request that cannot be a set (N out of bounds) closes the connection.
#include <cstdint>
#include <memory>
#include <vector>

#include "server/net/remote_session.h"
#include "lib/protocol/settings_protocol.h"

class CRemoteSettingSession : public CRemoteSession {
public:
    explicit CRemoteSettingSession(CRemoteServer& server);
    // Idle as any connection, or a request begun and not complete within the deadline.
    bool IsIdle(plat::Tick now, uint32_t idleMs) const override;

protected:
    void OnReceive() override;

private:
    // False when the connection ended.
    bool HandleRequest();
    // A set whose settings would not fit the configuration file gets the refusal and the
    // connection stays; any other set ends it. False when it ended.
    bool HandleSet();

    settings_protocol::SettingsGatherer gatherer_;
    plat::Tick requestStart_ = 0;
    std::vector<uint8_t> reply_;  // made with the first reply
};
