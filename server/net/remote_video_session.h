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

#include "platform/base/tick.h"
#include "server/net/remote_socket.h"
#include "server/net/video_protocol.h"

class CRemoteServer;
class CVideoReplyCoder;

class CRemoteVideoSession : public CRemoteSocket, public std::enable_shared_from_this<CRemoteVideoSession> {
public:
    explicit CRemoteVideoSession(CRemoteServer& server);
    ~CRemoteVideoSession() override;

    // A reply coded on a coding thread is ready in `coder` (UI thread).
    void OnReplyCoded(size_t size);
    // True while nothing came or went for `idleMs` and no reply is being coded.
    bool IsIdle(plat::Tick now, uint32_t idleMs) const;
    // Coders made so far (0 before a served request).
    int CoderCount() const;

protected:
    void OnReceive() override;
    void OnSend() override;
    void OnClose() override;

private:
    void HandleRequest(const video_protocol::VideoRequest& request);
    // Sends a reply; false when the connection ended (the object may be gone).
    bool StartSend(const uint8_t* data, size_t size);
    // Sends what is left; false when the connection ended.
    bool SendRest();
    void End();

    CRemoteServer& server_;
    video_protocol::RequestGatherer gatherer_;
    std::array<uint8_t, video_protocol::kNoFrameReplyBytes> small_{};
    std::shared_ptr<CVideoReplyCoder> coder_;
    const uint8_t* sending_ = nullptr;
    size_t toSend_ = 0;
    size_t sent_ = 0;
    bool coding_ = false;
    bool loggedIn_ = false;    // listed in the server's viewer addresses
    bool logged_ = false;      // the accepted login was logged
    plat::Tick lastActivity_;
};
