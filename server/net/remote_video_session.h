#pragma once
// One TCP 912 connection: gathers each request, checks the login through the server, and
// answers with one reply at a time. While a reply is coded or still going out, reads are
// suspended (the request waits in the socket) and resume once the whole reply has gone.
// Nothing large is allocated before a login: the coders and the reply buffer come with the
// first request that is served.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "server/net/remote_session.h"
#include "server/net/video_protocol.h"

class CVideoReplyCoder;

class CRemoteVideoSession : public CRemoteSession {
public:
    explicit CRemoteVideoSession(CRemoteServer& server);
    ~CRemoteVideoSession() override;

    // A reply coded on a coding thread is ready in `coder` (UI thread).
    void OnReplyCoded(size_t size);
    // True while nothing came or went for `idleMs` and no reply is being coded.
    bool IsIdle(plat::Tick now, uint32_t idleMs) const override;
    // Coders made so far (0 before a served request).
    int CoderCount() const;

protected:
    void OnReceive() override;

private:
    void HandleRequest(const video_protocol::VideoRequest& request);

    video_protocol::RequestGatherer gatherer_;
    std::array<uint8_t, video_protocol::kNoFrameReplyBytes> small_{};
    std::shared_ptr<CVideoReplyCoder> coder_;
    bool coding_ = false;
    bool loggedIn_ = false;    // listed in the server's viewer addresses
    bool logged_ = false;      // the accepted login was logged
};
