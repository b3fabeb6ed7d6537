#pragma once
// One TCP 912 connection: gathers each request, checks the login through the server, and
// answers with one reply at a time. A coded reply is sent by the coding thread through the
// connection's wire; whatever the socket did not take goes out from here. A request that
// comes while a reply is coded or still going out waits in the socket (reads are suspended)
// until the whole reply has gone.
// Nothing large is allocated before a login: the coders and the reply buffer come with the
// first request that is served.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "server/net/remote_session.h"
#include "server/net/video_protocol.h"

class CReplyWire;
class CVideoReplyCoder;

class CRemoteVideoSession : public CRemoteSession {
public:
    explicit CRemoteVideoSession(CRemoteServer& server);
    ~CRemoteVideoSession() override;

    // A reply of `size` bytes coded on a coding thread, of which its wire sent `sent`,
    // needs the loop: the rest to send, a failed connection to end, or parked reads to
    // resume (UI thread).
    void OnReplyDelivered(size_t size, size_t sent, bool failed);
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
    std::shared_ptr<CReplyWire> wire_;
    bool loggedIn_ = false;    // listed in the server's viewer addresses
    bool logged_ = false;      // the accepted login was logged
};
