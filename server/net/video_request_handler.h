#pragma once
// The answers of one TCP 912 connection to whole requests: the login, then the coded picture
// of the channel asked for. The login is checked through the host's throttle only when a
// request carries other credentials than the login the connection holds; one that is refused
// ends what the earlier login granted. Nothing large is allocated before a login: the coders
// and the reply buffer come with the first request that is served. No socket here: the
// connection gathers each request and sends the reply. Answers are made on the connection's
// thread; LoggedIn and CoderCount may be read on any.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/protocol/video_protocol.h"
#include "platform/base/tick.h"

class CRemoteVideoSource;
class CVideoReplyCoder;

// What a video connection asks of its server. Called on the connection's thread, so each
// must be safe on any thread.
class CVideoHost {
public:
    virtual ~CVideoHost() = default;
    virtual const CRemoteVideoSource& VideoSource() const = 0;
    // Checks a login from `peer` (throttled; a refusal is logged). True when accepted.
    virtual bool AdmitViewer(const std::string& peer, const std::string& name, const std::string& password) = 0;
    // The connection's accepted login of an account (its log line, the viewer addresses, the
    // account's share of the connections), with what names the account in `account`. False,
    // with nothing taken, when the account holds its share already: the login is refused.
    virtual bool ViewerLoggedIn(const std::string& peer, const std::string& name, std::string* account) = 0;
    // A connection that had logged in as `account` is gone, or logs in as another account.
    virtual void ViewerGone(const std::string& peer, const std::string& account) = 0;
    // The connection ended by itself (the peer closed it, or it failed): the session with
    // `id` is to be closed. Not called for a connection that was shut.
    virtual void ConnectionEnded(uint64_t id) = 0;
};

class CVideoRequestHandler {
public:
    struct Reply {
        const uint8_t* data = nullptr;  // valid until the next answer
        size_t size = 0;
    };

    CVideoRequestHandler(CVideoHost& host, std::string peer);
    ~CVideoRequestHandler();
    CVideoRequestHandler(const CVideoRequestHandler&) = delete;
    CVideoRequestHandler& operator=(const CVideoRequestHandler&) = delete;

    // `now` is the tick the request came at.
    Reply Answer(const video_protocol::VideoRequest& request, plat::Tick now);
    // What the login granted ends (a refusal, or the end of the connection).
    void LoseLogin();
    bool LoggedIn() const { return loggedIn_.load(std::memory_order_relaxed); }
    // Coders made so far (0 before a served request).
    int CoderCount() const { return coders_.load(std::memory_order_relaxed); }

private:
    CVideoHost& host_;
    const std::string peer_;
    std::atomic<bool> loggedIn_{false};
    std::atomic<int> coders_{0};
    uint8_t small_[video_protocol::kNoFrameReplyBytes] = {};
    std::unique_ptr<CVideoReplyCoder> coder_;
    // The login accepted last: requests that carry it again are served without a new check,
    // so guesses of others at this address never cut off a viewer who proved itself.
    std::string name_;
    std::string password_;
    std::string account_;  // as the host counts it
};
