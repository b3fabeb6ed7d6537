/*
 * Keeps the bookkeeping every remote session shares. The constructor stamps the accept, activity
 * and request clocks with the same tick, and IsIdle hands those clocks to the connection limits. A
 * reply goes out in pieces: StartSend records the buffer and suspends reads, SendRest pushes what
 * the socket takes and asks for send readiness until the reply is done, and OnSend continues it on
 * each readiness event.
 */
#include "server/net/remote_session.h"

#include "server/net/connection_limits.h"
#include "server/net/remote_server.h"

CRemoteSession::CRemoteSession(CRemoteServer& server, Kind kind)
    : server_(server),
      kind_(kind),
      lastActivity_(plat::TickCount()),
      accepted_(lastActivity_),
      requestClock_(lastActivity_) {}

bool CRemoteSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    const bool loggedIn = LoggedIn();
    // A logged-in session still pushing a reply counts as busy however old its last activity is;
    // before a login, the deadlines apply even during a send.
    if (loggedIn && IsSending()) return false;
    return connection_limits::IsOverdue(loggedIn, now, requestClock_, lastActivity_,
                                        server_.Options().requestDeadlineMs, idleMs);
}

bool CRemoteSession::StartSend(const uint8_t* data, size_t size) {
    sending_ = data;
    toSend_ = size;
    sent_ = 0;
    // Reads stay suspended until the last byte leaves, so a second request cannot start a reply
    // over the buffer still in use.
    SuspendReceive(true);
    return SendRest();
}

bool CRemoteSession::SendRest() {
    // A negative count ends the session through the server, so after a false return the caller
    // must not touch the object.
    const long n = SendWhatFits(sending_ + sent_, toSend_ - sent_);
    if (n < 0) {
        End();
        return false;
    }
    // Only progress counts as activity: a send that fit nothing leaves the idle clock running.
    if (n > 0) Touch();
    sent_ += static_cast<size_t>(n);
    if (sent_ < toSend_) {
        // The peer is slow to read: wait for send space instead of spinning.
        WantSend(true);
        return true;
    }
    sending_ = nullptr;
    toSend_ = sent_ = 0;
    WantSend(false);
    SuspendReceive(false);
    return true;
}

void CRemoteSession::OnSend() {
    if (sent_ < toSend_) SendRest();
    else WantSend(false);
}

void CRemoteSession::End() { server_.RemoveSession(this); }
