#pragma once
// One TCP 912 connection on the UI thread: it owns the accepted socket and hands it to a
// connection thread (see CVideoConnection), which serves it for its whole life. The UI
// thread only counts it, closes it when idle and ends it; the session's end shuts the
// connection, so its peer sees the end at once.
#include <cstdint>
#include <memory>

#include "server/net/remote_session.h"
#include "server/net/video_connection.h"

class CConnectionThreads;

class CRemoteVideoSession : public CRemoteSession {
public:
    CRemoteVideoSession(CRemoteServer& server, uint64_t id);
    ~CRemoteVideoSession() override;

    // Hands the accepted socket to one of `threads`, which serves it for `host`. False when
    // no thread could take it (the caller ends the session).
    bool Serve(CVideoConnection::Host& host, CConnectionThreads& threads);
    uint64_t Id() const { return id_; }
    // As the connection says (see CVideoConnection::IsIdle).
    bool IsIdle(plat::Tick now, uint32_t idleMs) const override;
    bool LoggedIn() const override;
    // Coders made so far (0 before a served request).
    int CoderCount() const;

private:
    const uint64_t id_;
    std::shared_ptr<CVideoConnection> connection_;
};
