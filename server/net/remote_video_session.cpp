#include "server/net/remote_video_session.h"

#include "server/net/remote_server.h"
#include "server/net/remote_video_source.h"
#include "server/net/reply_wire.h"
#include "server/net/video_reply_coder.h"

using namespace video_protocol;

CRemoteVideoSession::CRemoteVideoSession(CRemoteServer& server) : CRemoteSession(server, Kind::Video) {}

CRemoteVideoSession::~CRemoteVideoSession() {
    // A coding thread may still hold the wire: it sends nothing more, and the peer sees the
    // end now rather than when that thread lets go.
    if (wire_) wire_->Shut();
    if (loggedIn_) server_.ViewerPeers().Remove(PeerAddress());
}

int CRemoteVideoSession::CoderCount() const { return coder_ ? coder_->CoderCount() : 0; }

bool CRemoteVideoSession::IsIdle(plat::Tick now, uint32_t idleMs) const {
    return !(wire_ && wire_->IsBusy()) && CRemoteSession::IsIdle(now, idleMs);
}

void CRemoteVideoSession::OnReceive() {
    // Reads are suspended while a reply goes out from here. While one is coded they are
    // not, so that a reply costs no trip through the loop; a request that comes meanwhile
    // waits in the socket, and the delivery resumes the reads.
    if (wire_ && wire_->ParkIfBusy()) {
        SuspendReceive(true);
        return;
    }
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
    if (!wire_) wire_ = std::make_shared<CReplyWire>(fd());
    wire_->Begin();
    server_.CodeReply(std::static_pointer_cast<CRemoteVideoSession>(shared_from_this()), coder_, wire_,
                      request.channel);
}

void CRemoteVideoSession::OnReplyDelivered(size_t size, size_t sent, bool failed) {
    if (!IsOpen()) return;
    if (failed) {
        End();
        return;
    }
    if (sent > 0) Touch();
    if (sent < size) {
        // The peer is slow to read: the rest goes out as the socket takes it, and reads
        // resume once it has gone.
        StartSend(coder_->Reply() + sent, size - sent);
        return;
    }
    SuspendReceive(false);
}
