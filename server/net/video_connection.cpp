#include "server/net/video_connection.h"

#include "server/net/connection_limits.h"

using namespace video_protocol;

CVideoConnection::CVideoConnection(Host& host, uint64_t id, int fd, std::string peer)
    : host_(host),
      id_(id),
      socket_(fd),
      lastActivity_(plat::TickCount()),
      requestClock_(lastActivity_.load()),
      handler_(host, std::move(peer)) {}

CVideoConnection::~CVideoConnection() = default;

void CVideoConnection::Shut() {
    if (shut_.exchange(true)) return;
    // Both descriptors name one socket: the peer sees the end now, and the connection's
    // thread wakes to a readable end and drops the connection.
    socket_.Shutdown();
}

bool CVideoConnection::IsIdle(plat::Tick now, uint32_t idleMs, uint32_t deadlineMs) const {
    // A viewer slow to read a frame is busy; a peer that does not read its refusals is not.
    const bool loggedIn = LoggedIn();
    if (loggedIn && sending_.load(std::memory_order_relaxed)) return false;
    return connection_limits::IsOverdue(loggedIn, now, requestClock_.load(std::memory_order_relaxed),
                                        lastActivity_.load(std::memory_order_relaxed), deadlineMs, idleMs);
}

CVideoConnection::Wait CVideoConnection::OnReady() {
    if (shut_) return Wait::End;
    if (!pending_) return Read();
    // Send space came: the peer read, so the connection moved.
    Touch();
    return SendRest();
}

CVideoConnection::Wait CVideoConnection::Read() {
    // Never past the end of the request: the next one may follow in the same segment.
    uint8_t buffer[kRequestBytes];
    const long n = socket_.Receive(buffer, gatherer_.Wanted());
    if (n == 0) return Wait::Read;
    if (n < 0) return Ended();
    // One clock read serves the whole request: its activity, its deadline and its reply's
    // alarm flag (the reply goes out within the same moment).
    const plat::Tick now = plat::TickCount();
    lastActivity_.store(now, std::memory_order_relaxed);
    if (gatherer_.Add(buffer, static_cast<size_t>(n)) != RequestGatherer::State::Complete) return Wait::Read;
    requestClock_.store(now, std::memory_order_relaxed);
    const CVideoRequestHandler::Reply reply = handler_.Answer(gatherer_.Request(), now);
    return Send(reply.data, reply.size);
}

CVideoConnection::Wait CVideoConnection::Send(const uint8_t* data, size_t size) {
    pending_ = data;
    left_ = size;
    return SendRest();
}

CVideoConnection::Wait CVideoConnection::SendRest() {
    const long n = socket_.SendWhatFits(pending_, left_);
    if (n < 0) return Ended();
    pending_ += n;
    left_ -= static_cast<size_t>(n);
    if (left_ > 0) {
        // The peer is slow to read: wait for send space instead of spinning, and leave its
        // next request in the socket meanwhile.
        sending_.store(true, std::memory_order_relaxed);
        return Wait::Write;
    }
    pending_ = nullptr;
    sending_.store(false, std::memory_order_relaxed);
    return Wait::Read;
}

CVideoConnection::Wait CVideoConnection::Ended() {
    pending_ = nullptr;
    left_ = 0;
    sending_.store(false, std::memory_order_relaxed);
    if (!shut_) host_.ConnectionEnded(id_);
    return Wait::End;
}

void CVideoConnection::Finish() {
    if (finished_) return;
    finished_ = true;
    handler_.LoseLogin();
}
