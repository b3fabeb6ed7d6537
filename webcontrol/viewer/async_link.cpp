#include "async_link.h"

#include <cstdint>

namespace okarin {

namespace {
// One read per notification; a larger reply arrives over several.
constexpr size_t kReadBytes = 65536;
// An attempt that hangs is ended well before the channel's own 15 s reply time-out.
constexpr int kConnectTimeoutMs = 10000;
}  // namespace

AsyncLink::AsyncLink(LinkEvents* events) : events_(events) {}

AsyncLink::~AsyncLink() = default;

bool AsyncLink::Connect(const std::string& address, int port) {
    return plat::AsyncSocket::Connect(address, port, kConnectTimeoutMs);
}

long AsyncLink::Send(const void* data, size_t size) {
    if (!IsOpen()) return -1;
    return plat::AsyncSocket::Send(data, size);
}

void AsyncLink::Close() { plat::AsyncSocket::Close(); }

void AsyncLink::OnConnect(int error) { events_->OnLinkConnected(error); }

void AsyncLink::OnReceive() {
    static thread_local uint8_t buffer[kReadBytes];
    const long n = Receive(buffer, sizeof buffer);
    // The owner may delete this link while it handles the bytes: nothing of it is used after.
    if (n > 0) events_->OnLinkData(buffer, static_cast<size_t>(n));
}

void AsyncLink::OnClose() { events_->OnLinkClosed(); }

}  // namespace okarin
