#pragma once
// What a channel's polled connections share: the socket, whether it is connected, and the
// one-request-in-flight rule (the next request may go only once the previous reply is whole).
#include <memory>
#include <string>

#include "link.h"

namespace okarin {

class CCameraChannel;

class RequestLink : public LinkEvents {
public:
    bool connected() const { return connected_; }
    bool mayRequest() const { return mayRequest_; }
    bool closed() const { return link_ == nullptr; }

    void OnLinkConnected(int error) override;

protected:
    RequestLink(CCameraChannel& channel, LinkMaker& maker) : channel_(channel), maker_(maker) {}
    // Starts connecting to `address` on the system's port `wellKnownPort` (shifted as every
    // port of the system is). False when no attempt could start.
    bool StartOn(const std::string& address, int wellKnownPort);
    // Sends `size` bytes when a request may go (or `force`) and the link is connected; then
    // no further request goes until AllowNext. True when sent; a send that fails ends the
    // connection.
    bool SendOnce(const void* data, size_t size, bool force);
    void AllowNext() { mayRequest_ = true; }
    // Ends a connection whose reply cannot be used, with one line in the log.
    void Drop(const char* what, const std::string& why);
    // The first request of a connection.
    virtual void OnConnected() = 0;

    CCameraChannel& channel_;
    std::unique_ptr<Link> link_;
    bool connected_ = false;

private:
    // Closes the connection; the channel's time-out builds the next one.
    void End();

    LinkMaker& maker_;
    bool mayRequest_ = false;
};

}  // namespace okarin
