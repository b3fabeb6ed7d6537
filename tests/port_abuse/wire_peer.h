#pragma once
// A test peer's end of one loopback connection, usable from any thread: it never pumps the UI
// loop (the server under test runs there), and every wait has a deadline.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kova_test {

class WirePeer {
public:
    // Connects to 127.0.0.1:`port` from `source` (any 127.x.y.z), giving up after `timeoutMs`.
    WirePeer(int port, const std::string& source, int timeoutMs = 5000);
    ~WirePeer();
    WirePeer(const WirePeer&) = delete;
    WirePeer& operator=(const WirePeer&) = delete;

    bool connected() const { return fd_ >= 0; }
    bool SendAll(const void* data, size_t size, int timeoutMs = 2000);
    bool SendAll(const std::string& text) { return SendAll(text.data(), text.size()); }
    // Reads exactly `size` bytes; false on time-out or when the server ends first.
    bool ReadExact(void* out, size_t size, int timeoutMs);
    // What one read brings (at most `size` bytes), waiting for it until `timeoutMs`; 0 on
    // time-out or when the server ends the connection.
    size_t ReadSome(void* out, size_t size, int timeoutMs);
    // Feeds what arrives to `gatherer` (Add(data, n, &used), state()) until it has a whole
    // reply or gives up; false on time-out, end, or bytes the gatherer left over.
    template <class Gatherer>
    bool Gather(Gatherer& gatherer, int timeoutMs);
    // Everything that arrives until the server ends the connection or `timeoutMs` passes;
    // `ended` tells which.
    std::string ReadUntilEnd(int timeoutMs, bool* ended);

    // One video request and its whole reply; false on time-out or end.
    bool VideoRound(const std::string& name, const std::string& password, int channel,
                    std::vector<uint8_t>* reply, int timeoutMs);

private:
    // Waits for `events` on the socket until `deadlineMs` (a steady-clock time); false on time-out.
    bool WaitFor(short events, int64_t deadlineMs);

    int fd_ = -1;
};

// Starts a non-blocking connect to 127.0.0.1:`port` from `source`: the descriptor (with
// `done` set when it connected at once), or -1 when it failed at once.
int StartConnect(int port, const std::string& source, bool* done);
// True when a started connect has completed without error.
bool ConnectSucceeded(int fd);
// Milliseconds of the steady clock.
int64_t SteadyMs();

template <class Gatherer>
bool WirePeer::Gather(Gatherer& gatherer, int timeoutMs) {
    const int64_t deadline = SteadyMs() + timeoutMs;
    uint8_t buffer[4096];
    while (gatherer.state() == Gatherer::State::NeedMore) {
        const size_t n = ReadSome(buffer, sizeof buffer, static_cast<int>(deadline - SteadyMs()));
        size_t used = 0;
        if (n == 0 || (gatherer.Add(buffer, n, &used), used != n)) return false;
    }
    return true;
}

}  // namespace kova_test
