#pragma once
// One TCP 914 connection: it counts the bytes of each 8-byte request and sends the answer its
// handler writes (see CAudioRequestHandler). Only an address that holds a logged-in video
// session hears anything; any other gets N = 0 (checked per request).
#include <cstddef>

#include "server/net/audio_request_handler.h"
#include "server/net/remote_session.h"

class CRemoteAudioSession : public CRemoteSession {
public:
    explicit CRemoteAudioSession(CRemoteServer& server);
    // Joins the microphone's listeners (the first one opens it).
    void Admitted() override;
    // An address with a logged-in viewer holds what the viewer's login grants here.
    bool LoggedIn() const override;

protected:
    void OnReceive() override;

private:
    size_t have_ = 0;
    CAudioRequestHandler handler_;
};
