#pragma once
// The command server on TCP 81: the listener (the object itself) and the connections it owns.
// Each connection carries out one-byte commands: which recording plays back, its direction
// and step, the recording list, and pan/tilt/zoom through the shared worker. Commands count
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
#include <list>
#include <memory>
#include <string>

#include "platform/loop/timer_set.h"
#include "server/net/remote_socket.h"

class CChannelBank;
class CViewerPeers;

struct RemoteControlOptions {
    int port = -1;  // -1: 81 shifted by KOVA_PORT_OFFSET; 0: any free port (tests)
    int maxConnections = 32;
    int maxPerAddress = 8;
    uint32_t requestDeadlineMs = 10000;
    uint32_t idleMs = 120000;
    uint32_t idleCheckMs = 1000;
};

// One pan/tilt/zoom command as the command port asks for it.
struct PtzRequest {
    int protocol = 0;  // 0: six-byte frames, 1: three-byte frames
    int port = 0;      // serial port index
    int code = 0;      // 600-611
    int speed = 0;
    bool operator==(const PtzRequest&) const = default;
};
// Hands a command to the server's one pan/tilt/zoom sender; never waits.
using PtzSink = std::function<void(const PtzRequest&)>;

// The core's pan/tilt/zoom settings of the moment.
struct PtzSettings {
    bool enabled = false;
    int protocol = 0;
    int port = 0;  // the port index a new connection starts with
};

class CRemoteControlServer : public CRemoteSocket {
public:
    static constexpr int kPort = 81;
    static constexpr int kBacklog = 5;
    static constexpr int kStartSpeed = 4;

    // Everything given must outlive the server. Call on the UI thread.
    CRemoteControlServer(CChannelBank& bank, const CViewerPeers& viewers, PtzSink ptz,
                         std::function<PtzSettings()> ptzSettings,
                         const RemoteControlOptions& options = RemoteControlOptions());
    // Closes the listener and every connection.
    ~CRemoteControlServer() override;

    // Listens; false (logged in "Control.log" and on stderr) when the port cannot be had.
    bool Start();
    int Port() const { return LocalPort(); }
    size_t ConnectionCount() const { return connections_.size(); }

protected:
    void OnAccept() override;

private:
    class Connection;
    void Remove(Connection* connection);
    void CloseIdle();

    CChannelBank& bank_;
    const CViewerPeers& viewers_;
    PtzSink ptz_;
    std::function<PtzSettings()> ptzSettings_;
    RemoteControlOptions options_;
    std::list<std::unique_ptr<Connection>> connections_;
    plat::TimerSet timers_;
};
