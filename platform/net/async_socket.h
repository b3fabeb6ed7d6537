#pragma once
// A non-blocking TCP socket whose notifications arrive on the UI thread: OnAccept for a
// listener, OnConnect once a connection this side started is made or has failed, OnReceive when data (or the end) can be read, OnSend when a send that would have
// blocked can go on, OnClose once the peer has ended the connection. Each notification is
// one call; a handler reads at most once. A handler may delete its own object.
//
// The write notification is on only while the owner asks for it (WantSend), and reading can
// be suspended (SuspendReceive), so a connection that waits for its peer costs nothing.
// Every descriptor is close-on-exec; sends never raise SIGPIPE.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {

class FdWatch;

class AsyncSocket {
public:
    AsyncSocket();
    virtual ~AsyncSocket();
    AsyncSocket(const AsyncSocket&) = delete;
    AsyncSocket& operator=(const AsyncSocket&) = delete;

    // A listener on all local IPv4 addresses with SO_REUSEADDR; port 0 takes a free port
    // (see LocalPort). False, with the reason in LastError, when it cannot listen.
    bool Listen(int port, int backlog);
    // Takes one pending connection into `into` (which must not be open). False when none
    // is pending or accepting failed (LastError); when descriptors run out, accepting
    // pauses for a second so the loop does not spin on a connection it cannot take.
    bool Accept(AsyncSocket& into);
    // True when a listener has a connection waiting to be accepted now.
    bool HasPendingConnection() const;

    // Starts connecting to `address` (dotted IPv4, never a name: a lookup would block the
    // loop) on `port`. False, with the reason in LastError, when no attempt could start (a bad
    // address, no descriptor). Otherwise OnConnect follows exactly once, never inside this
    // call: with 0 when connected (receive and send notifications start then), or with the
    // errno of the failure (ECONNREFUSED, ETIMEDOUT ...) and the socket closed. `timeoutMs` > 0
    // ends an attempt still pending after that long with ETIMEDOUT.
    bool Connect(const std::string& address, int port, int timeoutMs = 0);
    // True from a Connect until its OnConnect.
    bool IsConnecting() const { return connecting_; }

    // Bytes read (> 0); 0 when the peer ended the connection (OnClose follows); -1 when
    // nothing is there now (WouldBlock) or on an error (OnClose follows).
    long Receive(void* data, size_t size);
    // Bytes sent (>= 0, maybe fewer than asked); -1 with WouldBlock when the send space is
    // full, or -1 on an error.
    long Send(const void* data, size_t size);
    bool WouldBlock() const { return wouldBlock_; }
    // Sends until all `size` bytes are gone or the send space is full: the bytes sent (the
    // write notification tells when more fits). Any other failure closes the socket and
    // gives -1.
    long SendWhatFits(const void* data, size_t size);

    // Turns the write notification on or off.
    void WantSend(bool on);
    // Stops (true) or resumes (false) read notifications.
    void SuspendReceive(bool suspended);

    void Close();
    // Ends this side's sending (the peer reads the end of the stream once what was sent has
    // arrived) while receiving goes on; nothing when the socket is not open.
    void EndSending();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // The peer's address as "a.b.c.d" (empty when not connected).
    const std::string& PeerAddress() const { return peer_; }
    // The port this socket is bound to, or 0.
    int LocalPort() const;
    // The local address of a connection as "a.b.c.d": the one its peer reached (empty when
    // not open).
    std::string LocalAddress() const;
    const std::string& LastError() const { return error_; }

protected:
    virtual void OnAccept() {}
    // `error` is 0 when the connection is made, else the errno of the failure.
    virtual void OnConnect(int /*error*/) {}
    virtual void OnReceive() {}
    virtual void OnSend() {}
    virtual void OnClose() {}

private:
    void Attach(int fd, bool listener);
    void DispatchRead();
    void DispatchWrite();
    void PauseAccepting();
    // Ends a pending connect: closes on failure, then calls OnConnect.
    void FinishConnect(int error);

    int fd_ = -1;
    bool listener_ = false;
    bool wouldBlock_ = false;
    bool ended_ = false;      // the peer ended, or an error: OnClose is due
    bool closeSent_ = false;
    bool readSuspended_ = false;
    bool connecting_ = false;
    unsigned connectAttempt_ = 0;  // tells a time-out or posted result which attempt it ends
    std::string peer_;
    std::string error_;
    std::unique_ptr<FdWatch> readWatch_;
    std::unique_ptr<FdWatch> writeWatch_;
    // Cleared when the object goes, so a dispatcher knows its handler deleted it.
    std::shared_ptr<bool> alive_;
};

}  // namespace plat
