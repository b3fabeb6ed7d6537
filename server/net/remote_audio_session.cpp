#include "server/net/remote_audio_session.h"

#include "platform/base/little_endian.h"
#include "server/net/audio_fan_out.h"
#include "server/net/remote_server.h"

namespace {
constexpr size_t kTrailBytes = 3;
}

CRemoteAudioSession::CRemoteAudioSession(CRemoteServer& server) : CRemoteSession(server, Kind::Audio) {}

CRemoteAudioSession::~CRemoteAudioSession() {
    if (listener_ != 0) server_.Audio().Unsubscribe(listener_);
}

void CRemoteAudioSession::Admitted() {
    if (listener_ == 0) listener_ = server_.Audio().Subscribe();
}

bool CRemoteAudioSession::LoggedIn() const { return server_.GetViewerPeers().Contains(PeerAddress()); }

void CRemoteAudioSession::OnReceive() {
    uint8_t buffer[kRequestBytes];
    const long n = Receive(buffer, kRequestBytes - have_);
    if (n <= 0) return;  // nothing now, or the end (OnClose follows)
    Touch();
    // The request's content means nothing; only its 8 bytes are counted, over any reads.
    have_ += static_cast<size_t>(n);
    if (have_ < kRequestBytes) return;
    have_ = 0;
    RequestDone();
    Answer();
}

void CRemoteAudioSession::Answer() {
    if (!reply_) reply_.reset(new uint8_t[kReplyBytes]());
    size_t n = 0;
    if (server_.GetViewerPeers().Contains(PeerAddress()))
        n = server_.Audio().TakeGsm(listener_, codec_, reply_.get() + 4, kReplyBytes - 4 - kTrailBytes);
    else
        server_.Audio().Discard(listener_);
    plat::StoreLe32(reply_.get(), static_cast<uint32_t>(n));
    reply_[4 + n] = reply_[5 + n] = reply_[6 + n] = 0;
    StartSend(reply_.get(), n + 4 + kTrailBytes);
}
