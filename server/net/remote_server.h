#pragma once
// The remote viewing server: the TCP 912 listener (the object itself) and its video
// connections. Sessions run on the UI thread; their replies are coded on a small pool of
// coding threads and handed back through the UI loop.
//
// Limits that keep it safe on an open network: at most 128 connections in all and 32 from
// one address (more are closed as they are accepted), a connection idle for 120 s is closed,
// and logins are throttled per address. The browser viewer opens one connection per channel,
// so 32 lets two of them share an address behind one router.
#include <cstdint>
#include <list>
#include <memory>
#include <string>

#include "platform/base/tick.h"
#include "platform/loop/timer_set.h"
#include "platform/loop/ui_poster.h"
#include "server/net/coding_pool.h"
#include "server/net/login_throttle.h"
#include "server/net/remote_socket.h"
#include "server/net/viewer_peers.h"

class CRemoteVideoSession;
class CRemoteVideoSource;
class CVideoReplyCoder;

struct RemoteServerOptions {
    int videoPort = -1;  // -1: 912 shifted by KOVA_PORT_OFFSET; 0: any free port (tests)
    int maxSessions = 128;
    int maxSessionsPerPeer = 32;
    uint32_t idleMs = 120000;
    uint32_t idleCheckMs = 1000;
    CLoginThrottle::Limits throttle;
    int codingThreads = 3;
};

class CRemoteServer : public CRemoteSocket {
public:
    static constexpr int kVideoPort = 912;
    static constexpr int kBacklog = 5;
    static constexpr const char* kRemoteLog = "Remote.log";
    static constexpr const char* kControlLog = "Control.log";

    // Call on the UI thread (a QCoreApplication exists).
    explicit CRemoteServer(const RemoteServerOptions& options = RemoteServerOptions());
    // Closes everything and waits for replies being coded.
    ~CRemoteServer() override;

    // Listens for viewers of `source` (which must outlive the server). True when started
    // now or before, or when connections still exist (then nothing new is opened); false
    // when a port could not be listened on, with everything opened closed again and one
    // line in "Control.log".
    bool Start(const CRemoteVideoSource* source);
    // Closes the listener and every connection; their peers see the end.
    void Stop();
    bool IsStarted() const { return started_; }
    bool HasConnections() const { return !sessions_.empty(); }
    size_t ConnectionCount() const { return sessions_.size(); }
    // Coders the connections have made (none before a served request).
    int CoderCount() const;
    // Coding threads running (none while stopped).
    int CodingThreadCount() const { return pool_.ThreadCount(); }
    // The port listened on (0 when stopped).
    int VideoPort() const { return LocalPort(); }
    // Addresses with a logged-in viewer, for the command and audio servers.
    const CViewerPeers& GetViewerPeers() const { return peers_; }

    // For the sessions (UI thread).
    const CRemoteVideoSource& Source() const { return *source_; }
    CLoginThrottle& Throttle() { return throttle_; }
    CViewerPeers& ViewerPeers() { return peers_; }
    void CodeReply(std::weak_ptr<CRemoteVideoSession> session, std::shared_ptr<CVideoReplyCoder> coder, int index);
    // Appends a line to a log on a coding thread, so the UI thread never waits for the disk.
    void Log(const char* file, std::string line);
    // Closes and deletes a session; the caller returns at once (it may be that session).
    void RemoveSession(CRemoteVideoSession* session);

protected:
    void OnAccept() override;

private:
    void CloseIdleSessions();
    int SessionsFrom(const std::string& address) const;

    RemoteServerOptions options_;
    const CRemoteVideoSource* source_ = nullptr;
    bool started_ = false;
    std::list<std::shared_ptr<CRemoteVideoSession>> sessions_;
    CLoginThrottle throttle_;
    CViewerPeers peers_;
    plat::UiPoster poster_;
    plat::TimerSet timers_;
    // Last member: its threads end before anything they use goes.
    CCodingPool pool_;
};
