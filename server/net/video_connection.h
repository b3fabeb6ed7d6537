#pragma once
// One TCP 912 connection as a connection thread serves it, for the connection's whole life:
// it reads and gathers each request, checks the login through its host, codes the reply and
// sends it, all on that thread, so a reply costs the UI loop nothing. One request at a time:
// while a reply waits for send space, reads stop (the next request waits in the socket) and
// the thread waits for the socket to take the rest; once it has gone, reads resume.
//
// The connection reads and sends on its own duplicate of the accepted descriptor (see
// plat::StreamFd).
//
// Nothing large is allocated before a login: the coders and the reply buffer come with the
// first request that is served. The login is checked through the host's throttle only when a
// request carries other credentials than the login the connection holds; one that is refused
// ends what the earlier login granted.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/tick.h"
#include "platform/net/stream_fd.h"
#include "lib/protocol/video_protocol.h"

class CRemoteVideoSource;
class CVideoReplyCoder;

class CVideoConnection {
public:
    // What a connection asks of its server. Called on the connection's thread, so each must
    // be safe on any thread.
    class Host {
    public:
        virtual ~Host() = default;
        virtual const CRemoteVideoSource& VideoSource() const = 0;
        // Checks a login from `peer` (throttled; a refusal is logged). True when accepted.
        virtual bool AdmitViewer(const std::string& peer, const std::string& name, const std::string& password) = 0;
        // The connection's first accepted login (its log line, the viewer addresses).
        virtual void ViewerLoggedIn(const std::string& peer, const std::string& name) = 0;
        // A connection that had logged in is gone.
        virtual void ViewerGone(const std::string& peer) = 0;
        // The connection ended by itself (the peer closed it, or it failed): the session
        // with `id` is to be closed. Not called for a connection that was shut.
        virtual void ConnectionEnded(uint64_t id) = 0;
    };

    // What the connection waits for next.
    enum class Wait { Read, Write, End };

    // Serves the connected socket `fd` (non-blocking) of `peer` through a duplicate.
    CVideoConnection(Host& host, uint64_t id, int fd, std::string peer);
    ~CVideoConnection();
    CVideoConnection(const CVideoConnection&) = delete;
    CVideoConnection& operator=(const CVideoConnection&) = delete;

    // The descriptor the connection thread watches (-1 when no duplicate could be made:
    // then the connection is ended at once).
    int fd() const { return socket_.fd(); }
    uint64_t Id() const { return id_; }

    // Connection thread: the socket is readable (or writable while a reply waits for send
    // space). Returns what to wait for next.
    Wait OnReady();
    // Connection thread: the connection is finished with (after End, or when its thread
    // stops): the login's address is given back. Once only.
    void Finish();

    // Any thread: the connection ends now; the peer sees the end at once, and its thread
    // drops it without calling ConnectionEnded.
    void Shut();
    // Any thread: true when the connection is to be closed: before a login when no whole
    // request came within `deadlineMs` of the accept or of the request before, after it
    // when nothing came or went for `idleMs` and no reply waits to go out.
    bool IsIdle(plat::Tick now, uint32_t idleMs, uint32_t deadlineMs) const;
    // Any thread: true while the connection holds an accepted login.
    bool LoggedIn() const { return loggedIn_.load(std::memory_order_relaxed); }
    // Any thread: coders made so far (0 before a served request).
    int CoderCount() const { return coders_.load(std::memory_order_relaxed); }

private:
    Wait Read();
    Wait Answer(const video_protocol::VideoRequest& request);
    Wait Send(const uint8_t* data, size_t size);
    Wait SendRest();
    Wait Ended();
    void Touch() { lastActivity_.store(plat::TickCount(), std::memory_order_relaxed); }
    // A login of this connection was refused: what its earlier login granted ends.
    void LoseLogin();

    Host& host_;
    const uint64_t id_;
    plat::StreamFd socket_;
    const std::string peer_;
    std::atomic<bool> shut_{false};
    std::atomic<bool> sending_{false};
    std::atomic<plat::Tick> lastActivity_;
    std::atomic<plat::Tick> requestClock_;  // the accept, then each whole request
    std::atomic<bool> loggedIn_{false};
    std::atomic<int> coders_{0};

    // Connection thread only.
    video_protocol::RequestGatherer gatherer_;
    uint8_t small_[video_protocol::kNoFrameReplyBytes] = {};
    std::unique_ptr<CVideoReplyCoder> coder_;
    const uint8_t* pending_ = nullptr;
    size_t left_ = 0;
    // The login accepted last: requests that carry it again are served without a new check,
    // so guesses of others at this address never cut off a viewer who proved itself.
    std::string name_;
    std::string password_;
    bool finished_ = false;
};
