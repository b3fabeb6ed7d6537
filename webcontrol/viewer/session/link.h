#pragma once
// What the viewer's connections need from a client socket, so the session, its channels and
// their reply handling stay free of the event loop: the program gives them asynchronous
// sockets on its UI thread, tests give them scripted peers.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace okarin {

// Notifications of one connection, on the thread that runs the session.
class LinkEvents {
public:
    virtual ~LinkEvents() = default;
    // `error` 0: connected; else the errno of the failed attempt (the link is closed).
    virtual void OnLinkConnected(int error) = 0;
    // The bytes of one read.
    virtual void OnLinkData(const uint8_t* data, size_t size) = 0;
    // The peer ended the connection, or it failed.
    virtual void OnLinkClosed() = 0;
};

class Link {
public:
    virtual ~Link() = default;
    // Starts connecting; false when no attempt could start (a bad address, no descriptor).
    // OnLinkConnected follows later, never inside this call.
    virtual bool Connect(const std::string& address, int port) = 0;
    // Bytes sent, or -1.
    virtual long Send(const void* data, size_t size) = 0;
    // Ends the connection; no notification follows.
    virtual void Close() = 0;
};

class LinkMaker {
public:
    virtual ~LinkMaker() = default;
    // A new, unconnected link reporting to `events` (which outlives it).
    virtual std::unique_ptr<Link> MakeLink(LinkEvents* events) = 0;
};

}  // namespace okarin
