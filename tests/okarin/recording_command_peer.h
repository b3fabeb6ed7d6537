/*
 * Each connection the listener accepts is handled by Serve. Serve builds the catalogue reply from
 * names_ once, then polls in 50 ms steps so it can see stop_. It appends every read to received_
 * under lock_ and writes the whole reply once for each request byte in that read. Received hands
 * the test thread a copy taken under the same lock.
 */
#pragma once
// A server's TCP 81 as the viewer meets it, on loopback: it keeps every byte a client sends
// and answers each "T" with the recording list it was given.
#include <poll.h>
#include <sys/socket.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "lib/protocol/command_protocol.h"
#include "platform/base/ports.h"
#include "tests/support/loopback_listener.h"

namespace okarin_test {

class RecordingCommandPeer {
public:
    explicit RecordingCommandPeer(std::vector<std::string> names)
        : names_(std::move(names)),
          listener_([this](int fd) { Serve(fd); }, "127.0.0.1", plat::PortNumber(81)) {}
    // listener_ is declared last, so it is destroyed first, after stop_ is set and while names_
    // and received_ still exist.
    ~RecordingCommandPeer() { stop_ = true; }

    std::string Received() {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }
    int accepted() const { return listener_.accepted(); }

private:
    void Serve(int fd) {
        std::vector<uint8_t> reply(command_protocol::kMaxReplyBytes);
        reply.resize(command_protocol::BuildCatalogue(names_, reply.data()));
        while (!stop_) {
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            char buf[256];
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            // A close or an error ends serving this connection.
            if (n <= 0) return;
            std::string got(buf, static_cast<size_t>(n));
            {
                std::lock_guard<std::mutex> hold(lock_);
                received_ += got;
            }
            for (char c : got)
                if (c == command_protocol::kCatalogueRequest)
                    kova_test::WriteText(fd, std::string(reply.begin(), reply.end()));
        }
    }

    const std::vector<std::string> names_;
    std::atomic<bool> stop_{false};
    std::mutex lock_;
    std::string received_;
    kova_test::LoopbackListener listener_;
};

}  // namespace okarin_test
