/*
 * Drives every peer from one poll loop on the caller's thread. Add records peers and Run opens
 * them all. Each pass then rebuilds the pollfd list and hands each ready peer, and every slow
 * peer, to Drive. Drive finishes connects, drains replies, notices server closes and sends
 * according to the peer's kind. Counts go into one Totals per kind, indexed by the enum value.
 */
#include "abuse_crowd.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "wire_peer.h"

namespace kova_test {

namespace {
constexpr int kSlowByteMs = 1000;
constexpr size_t kFloodChunk = 4096;
}  // namespace

void AbuseCrowd::Add(Kind kind, int port, const std::vector<std::string>& sources, int count,
                     std::vector<uint8_t> script) {
    // Each script lives on the heap, so its address survives scripts_ growing, and every peer
    // added by this call points at it.
    scripts_.push_back(std::make_unique<std::vector<uint8_t>>(std::move(script)));
    for (int i = 0; i < count; ++i)
        peers_.push_back(Peer{kind, port, sources[static_cast<size_t>(i) % sources.size()], scripts_.back().get()});
}

void AbuseCrowd::Open(Peer& p) {
    Totals& t = totals_[static_cast<size_t>(p.kind)];
    ++t.connections;
    p.scriptAt = 0;
    // Resetting these lets a reopened flood start clean and lets a slow peer send its first byte
    // on its first pass.
    p.nextByteMs = 0;
    bool done = false;
    p.fd = StartConnect(p.port, p.source, &done);
    p.connecting = p.fd >= 0 && !done;
    // A connect that finishes at once counts as established here; one still in progress is
    // completed in Drive.
    if (p.fd < 0)
        ++t.failed;
    else if (done)
        ++t.established;
}

void AbuseCrowd::Close(Peer& p) {
    if (p.fd < 0) return;
    // Gone at once, as a peer that crashes or is cut off: a polite end of a connection that
    // still waits in the server's full backlog would be retried by the kernel for a minute.
    const linger abort{1, 0};
    ::setsockopt(p.fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(p.fd);
    // Setting fd to -1 makes a second Close harmless and keeps the peer out of Run's poll list.
    p.fd = -1;
}

void AbuseCrowd::Send(Peer& p, const uint8_t* data, size_t size) {
    // MSG_NOSIGNAL turns a write to a reset connection into an error instead of SIGPIPE.
    // MSG_DONTWAIT keeps the single loop from blocking on a full buffer.
    const ssize_t n = ::send(p.fd, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n > 0) totals_[static_cast<size_t>(p.kind)].bytesSent += static_cast<uint64_t>(n);
    // The position wraps so that the script repeats: a 10-byte script at 8 that sends 5 bytes
    // moves to 3. Garbage peers send random chunks rather than their script, which may be empty.
    if (n > 0 && p.kind != Kind::Garbage)
        p.scriptAt = (p.scriptAt + static_cast<size_t>(n)) % p.script->size();
}

void AbuseCrowd::Drive(Peer& p, short revents, int64_t now) {
    Totals& t = totals_[static_cast<size_t>(p.kind)];
    if (p.connecting) {
        // A nonblocking connect reports its end as writability or as an error.
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        p.connecting = false;
        if (!ConnectSucceeded(p.fd)) {
            ++t.failed;
            Close(p);
            return;
        }
        ++t.established;
    }
    // Whatever comes back is read and dropped, except by the peers that never read.
    if (p.kind != Kind::NeverRead && (revents & POLLIN)) {
        uint8_t sink[65536];
        const ssize_t n = ::recv(p.fd, sink, sizeof sink, MSG_DONTWAIT);
        // A zero-byte read means the server closed its side, and any error other than EAGAIN or
        // EINTR is treated the same way.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) revents |= POLLHUP;
    }
    if (revents & (POLLHUP | POLLERR | POLLRDHUP)) {
        ++t.endedByServer;
        Close(p);
        if (p.kind == Kind::Garbage) Open(p);  // a flood goes on over a new connection
        return;
    }
    switch (p.kind) {
        case Kind::Idle: return;
        case Kind::Slow:
            if (now < p.nextByteMs || p.script->empty()) return;
            p.nextByteMs = now + kSlowByteMs;
            Send(p, p.script->data() + p.scriptAt, 1);
            return;
        case Kind::NeverRead:
            if ((revents & POLLOUT) && !p.script->empty())
                Send(p, p.script->data() + p.scriptAt, p.script->size() - p.scriptAt);
            return;
        case Kind::Garbage:
            if (revents & POLLOUT) {
                uint8_t chunk[kFloodChunk];
                for (uint8_t& b : chunk) {
                    // A xorshift step with shifts 13, 17 and 5; the low byte of each step fills
                    // the chunk.
                    random_ ^= random_ << 13;
                    random_ ^= random_ >> 17;
                    random_ ^= random_ << 5;
                    b = static_cast<uint8_t>(random_);
                }
                Send(p, chunk, sizeof chunk);
            }
            return;
    }
}

void AbuseCrowd::Run(int ms) {
    for (Peer& p : peers_) Open(p);
    const int64_t end = SteadyMs() + ms;
    std::vector<pollfd> fds;
    std::vector<Peer*> owners;
    for (int64_t now = SteadyMs(); now < end; now = SteadyMs()) {
        fds.clear();
        owners.clear();
        for (Peer& p : peers_) {
            if (p.fd < 0) continue;
            short events = POLLRDHUP;
            // Only peers with something to send ask for POLLOUT. NeverRead peers do not ask for
            // POLLIN, so what the server sends them is never drained.
            if (p.connecting || p.kind == Kind::NeverRead || p.kind == Kind::Garbage) events |= POLLOUT;
            if (p.kind != Kind::NeverRead) events |= POLLIN;
            fds.push_back(pollfd{p.fd, events, 0});
            owners.push_back(&p);
        }
        ::poll(fds.data(), fds.size(), 20);
        // now was read before poll, so a slow peer's byte can come up to 20 ms after its time.
        for (size_t i = 0; i < fds.size(); ++i) {
            // Slow peers act on time, not on readiness.
            if (fds[i].revents != 0 || owners[i]->kind == Kind::Slow) Drive(*owners[i], fds[i].revents, now);
        }
    }
    for (Peer& p : peers_) {
        // A connect still pending when time runs out counts as failed.
        if (p.fd >= 0 && p.connecting) ++totals_[static_cast<size_t>(p.kind)].failed;
        Close(p);
    }
}

}  // namespace kova_test
