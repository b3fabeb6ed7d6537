#pragma once
// The viewer's connections on the UI thread's loop: an asynchronous socket that only reads
// and reports; what the bytes mean is for the link's owner.
#include <memory>

#include "platform/net/async_socket.h"
#include "webcontrol/viewer/session/link.h"

namespace okarin {

class AsyncLink : public Link, private plat::AsyncSocket {
public:
    explicit AsyncLink(LinkEvents* events);
    ~AsyncLink() override;

    bool Connect(const std::string& address, int port) override;
    long Send(const void* data, size_t size) override;
    void Close() override;

private:
    void OnConnect(int error) override;
    void OnReceive() override;
    void OnClose() override;

    LinkEvents* events_;
};

// Makes AsyncLinks.
class AsyncLinkMaker : public LinkMaker {
public:
    std::unique_ptr<Link> MakeLink(LinkEvents* events) override { return std::make_unique<AsyncLink>(events); }
};

}  // namespace okarin
