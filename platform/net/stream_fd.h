#pragma once
// A connected stream socket as a thread outside the UI loop serves it: its own duplicate of
// the descriptor (close-on-exec), which lives as long as this object does, so the thread
// never touches a descriptor number the UI thread has closed and the system has given to
// another connection meanwhile. Reads and sends never block and never raise SIGPIPE.
#include <cstddef>

namespace plat {

class StreamFd {
public:
    // Duplicates the connected socket `fd`; fd() is -1 when it cannot be (or `fd` is -1).
    explicit StreamFd(int fd);
    ~StreamFd();
    StreamFd(const StreamFd&) = delete;
    StreamFd& operator=(const StreamFd&) = delete;

    int fd() const { return fd_; }

    // Bytes read (> 0); 0 when nothing is there now; -1 when the peer ended the connection
    // or it failed.
    long Receive(void* data, size_t size);
    // Bytes sent (> 0, maybe fewer than asked); 0 when the send space is full; -1 when the
    // connection failed.
    long Send(const void* data, size_t size);
    // Sends until all `size` bytes are gone or the send space is full: the bytes sent, or -1
    // when the connection failed.
    long SendWhatFits(const void* data, size_t size);
    // Ends both directions of the socket (every descriptor of it): the peer sees the end now,
    // and a thread waiting on it wakes to a readable end.
    void Shutdown();

private:
    const int fd_;
};

}  // namespace plat
