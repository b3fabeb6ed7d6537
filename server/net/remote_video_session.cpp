#include "server/net/remote_video_session.h"

#include "platform/base/text.h"
#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_reply_coder.h"

using namespace video_protocol;

CRemoteVideoSession::CRemoteVideoSession(CRemoteServer& server) : server_(server), lastActivity_(plat::TickCount()) {}

CRemoteVideoSession::~CRemoteVideoSession() {
    if (loggedIn_) server_.ViewerPeers().Remove(PeerAddress());
}

int CRemoteVideoSession::CoderCount() const { return coder_ ? coder_->CoderCount() : 0; }

bool CRemoteVideoSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    return !coding_ && plat::TicksSince(now, lastActivity_) >= idleMs;
}

void CRemoteVideoSession::OnReceive() {
    // Reads are suspended while a reply is coded or goes out, so a notification here means
    // the connection is free for the next request.
    uint8_t buffer[kRequestBytes];
    const long n = Receive(buffer, sizeof buffer);
    if (n <= 0) return;  // nothing now, or the end (OnClose follows)
    lastActivity_ = plat::TickCount();
    if (gatherer_.Add(buffer, static_cast<size_t>(n)) != RequestGatherer::State::Complete) return;
    HandleRequest(gatherer_.Request());
}

void CRemoteVideoSession::HandleRequest(const VideoRequest& request) {
    const std::string& peer = PeerAddress();
    const std::string name = plat::ReplaceControlBytes(request.name, '?');
    const plat::Tick now = plat::TickCount();
    CLoginThrottle& throttle = server_.Throttle();
    bool accepted = false;
    if (!throttle.IsBlocked(peer, now)) {
        accepted = server_.Source().MayView(request.name, request.password);
        if (accepted) {
            throttle.RecordSuccess(peer);
        } else {
            server_.Log(CRemoteServer::kRemoteLog, "Remote login refused - Name :" + name + ", IP Address: " + peer);
            if (throttle.RecordFailure(peer, now))
                server_.Log(CRemoteServer::kRemoteLog, "Remote logins refused for a while - IP Address: " + peer);
        }
    }
    if (!accepted) {
        const size_t size = WriteNoFrameReply(small_.data(), small_.size(), kRefused);
        StartSend(small_.data(), size);
        return;
    }
    if (!logged_) {
        logged_ = true;
        server_.Log(CRemoteServer::kRemoteLog, "Remote connection - Name :" + name + ", IP Address: " + peer);
    }
    if (!loggedIn_) {
        loggedIn_ = true;
        server_.ViewerPeers().Add(peer);
    }
    if (!server_.Source().IsServed(request.channel)) {
        const size_t size = WriteNoFrameReply(small_.data(), small_.size(), request.channel);
        StartSend(small_.data(), size);
        return;
    }
    if (!coder_) coder_ = std::make_shared<CVideoReplyCoder>();
    coding_ = true;
    SuspendReceive(true);
    server_.CodeReply(weak_from_this(), coder_, request.channel);
}

void CRemoteVideoSession::OnReplyCoded(size_t size) {
    coding_ = false;
    if (!IsOpen()) return;
    StartSend(coder_->Reply(), size);
}

bool CRemoteVideoSession::StartSend(const uint8_t* data, size_t size) {
    sending_ = data;
    toSend_ = size;
    sent_ = 0;
    SuspendReceive(true);
    return SendRest();
}

bool CRemoteVideoSession::SendRest() {
    const long n = SendAll(sending_ + sent_, toSend_ - sent_);
    if (n < 0) {
        End();
        return false;
    }
    if (n > 0) lastActivity_ = plat::TickCount();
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

void CRemoteVideoSession::OnSend() {
    if (sent_ < toSend_) SendRest();
    else WantSend(false);
}

void CRemoteVideoSession::OnClose() { End(); }

void CRemoteVideoSession::End() { server_.RemoveSession(this); }
