#include "server/net/remote_video_session.h"

#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "server/net/video_reply_coder.h"

using namespace video_protocol;

CRemoteVideoSession::CRemoteVideoSession(CRemoteServer& server) : CRemoteSession(server, Kind::Video) {}

CRemoteVideoSession::~CRemoteVideoSession() {
    if (loggedIn_) server_.ViewerPeers().Remove(PeerAddress());
}

int CRemoteVideoSession::CoderCount() const { return coder_ ? coder_->CoderCount() : 0; }

bool CRemoteVideoSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    return !coding_ && CRemoteSession::IsIdle(now, idleMs);
}

void CRemoteVideoSession::OnReceive() {
    // Reads are suspended while a reply is coded or goes out, so a notification here means
    // the connection is free for the next request.
    uint8_t buffer[kRequestBytes];
    const long n = Receive(buffer, sizeof buffer);
    if (n <= 0) return;  // nothing now, or the end (OnClose follows)
    Touch();
    if (gatherer_.Add(buffer, static_cast<size_t>(n)) != RequestGatherer::State::Complete) return;
    HandleRequest(gatherer_.Request());
}

void CRemoteVideoSession::HandleRequest(const VideoRequest& request) {
    const std::string& peer = PeerAddress();
    const bool accepted = server_.AdmitLogin(peer, request.name, [&] {
        return server_.Source().MayView(request.name, request.password);
    });
    if (!accepted) {
        const size_t size = WriteNoFrameReply(small_.data(), small_.size(), kRefused);
        StartSend(small_.data(), size);
        return;
    }
    if (!logged_) {
        logged_ = true;
        server_.Log(CRemoteServer::kRemoteLog,
                    "Remote connection - Name :" + CRemoteServer::LogText(request.name) + ", IP Address: " + peer);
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
    server_.CodeReply(std::static_pointer_cast<CRemoteVideoSession>(shared_from_this()), coder_, request.channel);
}

void CRemoteVideoSession::OnReplyCoded(size_t size) {
    coding_ = false;
    if (!IsOpen()) return;
    StartSend(coder_->Reply(), size);
}
