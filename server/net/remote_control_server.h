#pragma once
// The command server on TCP 81: the listener (the object itself) and the connections it owns.
// Each connection gathers one-byte commands and hands them to its handler (see
// CCommandHandler), which carries them out. Commands count
// only while the peer's address holds a logged-in video session (checked at every read);
// otherwise they are read and dropped.
//
// Limits (see connection_limits.h): at most 32 connections and 8 from one address (more are
// closed as they are accepted, or take the slot of the busiest address's oldest connection
// without a viewer); a connection whose address has no viewer 10 s after its accept is
// closed, bytes it sends meanwhile do not keep it; one of a viewer's address is closed when
// idle for 120 s; one catalogue per read and two waiting per connection.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/connection_listener.h"
#include "server/net/command_handler.h"

class CChannelBank;
class CViewerPeers;
class CCommandConnection;

struct RemoteControlOptions {
    int port = -1;  // -1: 81 shifted by KOVA_PORT_OFFSET; 0: any free port (tests)
    int maxConnections = 32;
    int maxPerAddress = 8;
    uint32_t requestDeadlineMs = 10000;
    uint32_t idleMs = 120000;
    uint32_t idleCheckMs = 1000;
};

class CRemoteControlServer : public plat::ConnectionListener<CCommandConnection> {
public:
    static constexpr int kPort = 81;
    static constexpr int kBacklog = 5;
    static constexpr int kStartSpeed = CCommandHandler::kStartSpeed;

    // Everything given must outlive the server. Call on the UI thread.
    CRemoteControlServer(CChannelBank& bank, const CViewerPeers& viewers, PtzSink ptz,
                         std::function<PtzSettings()> ptzSettings,
                         const RemoteControlOptions& options = RemoteControlOptions());
    // Closes the listener and every connection.
    ~CRemoteControlServer() override;

    // Listens; false (logged in "Control.log" and on stderr) when the port cannot be had.
    bool Start();
    int Port() const { return LocalPort(); }

protected:
    std::shared_ptr<CCommandConnection> MakeConnection() override;
    Verdict Admit(const CCommandConnection& newcomer) override;
    bool Expired(const CCommandConnection& connection, plat::Tick now) const override;

private:
    friend class CCommandConnection;

    CChannelBank& bank_;
    const CViewerPeers& viewers_;
    PtzSink ptz_;
    std::function<PtzSettings()> ptzSettings_;
    RemoteControlOptions options_;
};
