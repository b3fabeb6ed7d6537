#include "server/net/remote_audio_session.h"

#include "lib/protocol/audio_protocol.h"
#include "server/net/remote_server.h"

CRemoteAudioSession::CRemoteAudioSession(CRemoteServer& server)
    : CRemoteSession(server, Kind::Audio), handler_(server.Audio()) {}

void CRemoteAudioSession::Admitted() { handler_.Join(); }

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
    const size_t size = handler_.Answer(LoggedIn());
    StartSend(handler_.Reply(), size);
}
