#pragma once
// One TCP 912 connection as a connection thread serves it, for the connection's whole life:
// it reads and gathers each request, has its handler answer it (see CVideoRequestHandler)
// and sends the reply, all on that thread, so a reply costs the UI loop nothing. One request
// at a time: while a reply waits for send space, reads stop (the next request waits in the
// socket) and the thread waits for the socket to take the rest; once it has gone, reads
// resume.
//
// The connection reads and sends on its own duplicate of the accepted descriptor (see
// plat::StreamFd).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/protocol/video_protocol.h"
#include "platform/base/tick.h"
#include "platform/net/stream_fd.h"
#include "server/net/video_request_handler.h"

class CVideoConnection {
public:
    // What a connection asks of its server.
    using Host = CVideoHost;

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
    bool LoggedIn() const { return handler_.LoggedIn(); }
    // Any thread: coders made so far (0 before a served request).
    int CoderCount() const { return handler_.CoderCount(); }

private:
    Wait Read();
    Wait Send(const uint8_t* data, size_t size);
    Wait SendRest();
    Wait Ended();
    void Touch() { lastActivity_.store(plat::TickCount(), std::memory_order_relaxed); }

    Host& host_;
    const uint64_t id_;
    plat::StreamFd socket_;
    std::atomic<bool> shut_{false};
    std::atomic<bool> sending_{false};
    std::atomic<plat::Tick> lastActivity_;
    std::atomic<plat::Tick> requestClock_;  // the accept, then each whole request
    CVideoRequestHandler handler_;

    // Connection thread only.
    video_protocol::RequestGatherer gatherer_;
    const uint8_t* pending_ = nullptr;
    size_t left_ = 0;
    bool finished_ = false;
};
