#pragma once
// One TCP 914 connection: every 8-byte request is answered with the GSM sound recorded since
// the previous one, from the server's shared microphone. Only an address that holds a
// logged-in video session hears anything; any other gets N = 0 (checked per request).
#include <cstdint>
#include <memory>

#include "server/capture/audio_codec.h"
#include "server/net/remote_session.h"

class CRemoteAudioSession : public CRemoteSession {
public:
    explicit CRemoteAudioSession(CRemoteServer& server);
    ~CRemoteAudioSession() override;
    // Joins the microphone's listeners (the first one opens it).
    void Admitted() override;
    // An address with a logged-in viewer holds what the viewer's login grants here.
    bool LoggedIn() const override;

protected:
    void OnReceive() override;

private:
    void Answer();

    int listener_ = 0;  // 0 until admitted
    size_t have_ = 0;
    std::unique_ptr<uint8_t[]> reply_;  // made with the first reply
    CAudioCodec codec_;
};
