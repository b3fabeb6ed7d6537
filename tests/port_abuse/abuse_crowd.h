#pragma once
// A crowd of misbehaving peers on loopback, driven by one poll loop on the caller's thread:
// connections opened all at once and held idle, slow senders (one byte a second), clients
// that send requests and never read, and floods of random bytes. Every connection is cut off
// (reset) when Run returns.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kova_test {

class AbuseCrowd {
public:
    enum class Kind { Idle, Slow, NeverRead, Garbage };

    struct Totals {
        int connections = 0;    // connections started (a flood that is ended starts again)
        int established = 0;    // connects the server's side completed
        int failed = 0;         // connects refused or not completed before the end
        int endedByServer = 0;  // connections the server closed
        uint64_t bytesSent = 0;
    };

    // `count` connections of `kind` to `port`, spread over the `sources` addresses. Slow and
    // never-reading peers send `script` over and over (slow ones one byte a second);
    // floods send random bytes.
    void Add(Kind kind, int port, const std::vector<std::string>& sources, int count,
             std::vector<uint8_t> script = {});
    // Connects everything at once and drives it for `ms`, then closes every connection.
    void Run(int ms);
    const Totals& totals(Kind kind) const { return totals_[static_cast<size_t>(kind)]; }

private:
    struct Peer {
        Kind kind;
        int port;
        std::string source;
        const std::vector<uint8_t>* script;
        int fd = -1;
        bool connecting = false;
        size_t scriptAt = 0;
        int64_t nextByteMs = 0;
    };
    void Open(Peer& p);
    void Close(Peer& p);
    void Drive(Peer& p, short revents, int64_t now);
    void Send(Peer& p, const uint8_t* data, size_t size);

    std::vector<Peer> peers_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> scripts_;
    Totals totals_[4];
    uint32_t random_ = 0x2545F491u;
};

}  // namespace kova_test
