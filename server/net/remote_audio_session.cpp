#include "server/net/remote_audio_session.h"

#include "lib/protocol/audio_protocol.h"
#include "server/net/audio_fan_out.h"
#include "server/net/remote_server.h"

CRemoteAudioSession::CRemoteAudioSession(CRemoteServer& server) : CRemoteSession(server, Kind::Audio) {}

CRemoteAudioSession::~CRemoteAudioSession() {
    if (listener_ != 0) server_.Audio().Unsubscribe(listener_);
}

void CRemoteAudioSession::Admitted() {
    if (listener_ == 0) listener_ = server_.Audio().Subscribe();
}

bool CRemoteAudioSession::LoggedIn() const { return server_.GetViewerPeers().Contains(PeerAddress()); }

void CRemoteAudioSession::OnReceive() {
    uint8_t buffer[audio_protocol::kRequestBytes];
    const long n = Receive(buffer, audio_protocol::kRequestBytes - have_);
    if (n <= 0) return;  // nothing now, or the end (OnClose follows)
    Touch();
    // The request's content means nothing; only its 8 bytes are counted, over any reads.
    have_ += static_cast<size_t>(n);
    if (have_ < audio_protocol::kRequestBytes) return;
    have_ = 0;
    RequestDone();
    Answer();
}

void CRemoteAudioSession::Answer() {
    namespace audio = audio_protocol;
    if (!reply_) reply_.reset(new uint8_t[audio::kReplyBufferBytes]());
    size_t n = 0;
    if (server_.GetViewerPeers().Contains(PeerAddress()))
        n = server_.Audio().TakeGsm(listener_, codec_, reply_.get() + audio::kLengthBytes, audio::kMaxGsmBytes);
    else
        server_.Audio().Discard(listener_);
    StartSend(reply_.get(), audio::WriteReply(reply_.get(), audio::kReplyBufferBytes, n));
}
