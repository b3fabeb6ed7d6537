#pragma once
// A client TCP socket for worker threads (alert jobs, later clients): connect, send and
// receive block for at most their time-out, and each also ends at once when the stop event
// is set (one poll on the socket and the event). Never on the UI thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class Event;

// The bounds of a client's network steps: making the connection, and each wait for a reply
// (or for room to send).
struct SocketTimeouts {
    uint32_t connectMs = 10000;
    uint32_t replyMs = 30000;
};

class BlockingSocket {
public:
    enum class Result { Ok, TimedOut, Stopped, Closed, Failed };

    // `stop` may be null; it must outlive the socket.
    explicit BlockingSocket(Event* stop = nullptr);
    ~BlockingSocket();
    BlockingSocket(const BlockingSocket&) = delete;
    BlockingSocket& operator=(const BlockingSocket&) = delete;

    // Looks `host` up (a name or a dotted address) and connects to the first IPv4 address
    // that answers within `timeoutMs` in all.
    Result Connect(const std::string& host, int port, uint32_t timeoutMs);
    // Sends all `size` bytes, or fails; `timeoutMs` bounds each wait for send space.
    Result SendAll(const void* data, size_t size, uint32_t timeoutMs);
    // Reads what is there (at least one byte) into `data`; *received is the count. Closed
    // when the peer ended the connection.
    Result Receive(void* data, size_t size, size_t* received, uint32_t timeoutMs);
    // Reads exactly `size` bytes, each wait bounded by `timeoutMs`.
    Result ReceiveAll(void* data, size_t size, uint32_t timeoutMs);

    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // Why the last step that did not return Ok ended: the system's reason ("Connection
    // refused", "Connection reset by peer"), a name that cannot be looked up, "timed out ...",
    // "stopped", or "the peer closed the connection". For log lines and diagnostics.
    const std::string& LastError() const { return error_; }

private:
    // Waits until the socket has `events`; Ok, TimedOut, Stopped or Failed.
    Result WaitFor(short events, uint32_t timeoutMs);
    Result ConnectOne(const void* addr, unsigned addrLen, uint32_t timeoutMs);

    Event* stop_;
    int fd_ = -1;
    std::string error_;
};

}  // namespace plat
