#pragma once
// The sending end of one video connection, shared by its session (UI thread) and the coding
// thread that codes its reply. The coding thread sends the reply itself as far as the socket
// takes it at once, so a reply costs no trip back through the UI loop; it never waits for
// the socket. The UI loop is called back only when it has something to do: the rest of a
// reply the socket did not take, a connection that failed, or reads it parked because the
// next request came while the reply was still being coded.
//
// The wire sends on a duplicate of the connection's descriptor, which lives as long as the
// wire does, so a coding thread never sends on a descriptor number the UI thread has closed
// and the system has given to another connection meanwhile.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

class CReplyWire {
public:
    // What a delivery leaves for the UI loop.
    struct Delivery {
        size_t sent = 0;         // bytes the socket took
        bool failed = false;     // the connection failed (or the wire was shut)
        bool callLoop = false;   // the UI loop must be called back (see the class comment)
    };

    // Sends over a duplicate of `fd`. When it cannot be made, every reply is left whole to
    // the UI loop.
    explicit CReplyWire(int fd);
    ~CReplyWire();
    CReplyWire(const CReplyWire&) = delete;
    CReplyWire& operator=(const CReplyWire&) = delete;

    // UI thread: a reply is being coded for this connection from now on.
    void Begin();
    // UI thread: the next request came. True when a reply is still being coded: the caller
    // suspends its reads, and the delivery calls the loop back to resume them.
    bool ParkIfBusy();
    // True while a reply is being coded.
    bool IsBusy() const;
    // Coding thread: sends the coded reply without waiting and ends the busy time.
    Delivery Deliver(const uint8_t* data, size_t size);
    // UI thread: the connection ends. Later deliveries send nothing, and the peer sees the
    // end now even while a coding thread still holds the wire.
    void Shut();

private:
    const int fd_;
    std::atomic<bool> shut_{false};
    mutable std::mutex lock_;
    bool busy_ = false;
    bool parked_ = false;
};
