#pragma once
// What every connection of the remote server shares: its kind, when it last moved, and one
// reply at a time going out from a buffer the session keeps. While a reply goes out, reads
// are suspended (the next request waits in the socket); once it has gone they resume. A
// session ends through its server, which owns it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/base/tick.h"
#include "server/net/remote_socket.h"

class CRemoteServer;

class CRemoteSession : public CRemoteSocket, public std::enable_shared_from_this<CRemoteSession> {
public:
    enum class Kind { Video, Audio, Settings };

    CRemoteSession(CRemoteServer& server, Kind kind);
    Kind GetKind() const { return kind_; }
    // True when the session should be closed at `now`: before a login, no whole request
    // within the server's request deadline of the accept or of the request before; after
    // it, idle for `idleMs` and not busy; or past a deadline of its own.
    virtual bool IsIdle(plat::Tick now, uint32_t idleMs) const;
    // True while the connection holds what a login grants.
    virtual bool LoggedIn() const { return loggedIn_; }
    plat::Tick Accepted() const { return accepted_; }
    // The connection passed the server's limits and is kept: a session takes what it holds
    // for its life here, never for a peer the limits turn away.
    virtual void Admitted() {}

protected:
    void OnSend() override;
    void OnClose() override { End(); }

    // Sends a reply kept in `data` until it has gone; false when the connection ended (the
    // object may be gone then).
    bool StartSend(const uint8_t* data, size_t size);
    bool IsSending() const { return sent_ < toSend_; }
    // Something came or went now.
    void Touch() { lastActivity_ = plat::TickCount(); }
    plat::Tick LastActivity() const { return lastActivity_; }
    // A whole request came: before a login, the deadline starts again.
    void RequestDone() { requestClock_ = plat::TickCount(); }
    // A login of this connection was accepted, or refused: a refusal ends what an earlier
    // login granted.
    void SetLoggedIn(bool loggedIn) { loggedIn_ = loggedIn; }
    // Ends the connection through the server; the caller returns at once.
    void End();

    CRemoteServer& server_;

private:
    bool SendRest();

    Kind kind_;
    const uint8_t* sending_ = nullptr;
    size_t toSend_ = 0;
    size_t sent_ = 0;
    plat::Tick lastActivity_;
    plat::Tick accepted_;
    plat::Tick requestClock_;
    bool loggedIn_ = false;
};
