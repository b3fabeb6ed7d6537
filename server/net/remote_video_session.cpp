#include "server/net/remote_video_session.h"

#include "server/net/connection_threads.h"
#include "server/net/remote_server.h"

CRemoteVideoSession::CRemoteVideoSession(CRemoteServer& server, uint64_t id)
    : CRemoteSession(server, Kind::Video), id_(id) {}

CRemoteVideoSession::~CRemoteVideoSession() {
    // Its thread may still hold the connection: it sends nothing more, and the peer sees
    // the end now rather than when that thread lets go.
    if (connection_) connection_->Shut();
}

bool CRemoteVideoSession::Serve(CVideoConnection::Host& host, CConnectionThreads& threads) {
    // The UI loop no longer watches the socket; its thread does.
    SuspendReceive(true);
    connection_ = std::make_shared<CVideoConnection>(host, id_, fd(), PeerAddress());
    return threads.Add(connection_);
}

int CRemoteVideoSession::CoderCount() const { return connection_ ? connection_->CoderCount() : 0; }

bool CRemoteVideoSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    return connection_ ? connection_->IsIdle(now, idleMs, server_.Options().requestDeadlineMs)
                       : CRemoteSession::IsIdle(now, idleMs);
}

bool CRemoteVideoSession::LoggedIn() const { return connection_ && connection_->LoggedIn(); }
