#pragma once
// The test's sender of alarm notices over loopback: a plain socket that connects, sends bytes
// in whatever pieces the test wants, and watches for the receiver's end of the connection
// while it runs the UI loop, where the receiver lives.
#include <cstdint>
#include <vector>

namespace kova_test {

class NoticeSender {
public:
    explicit NoticeSender(int port);
    ~NoticeSender();
    NoticeSender(const NoticeSender&) = delete;
    NoticeSender& operator=(const NoticeSender&) = delete;

    bool connected() const { return fd_ >= 0; }
    // Sends all of `bytes` (false when the receiver has gone).
    bool Send(const std::vector<uint8_t>& bytes);
    bool Send(const std::vector<uint8_t>& bytes, size_t from, size_t count);
    // Ends the sending side, as a sender does after its record.
    void Shutdown();
    // True when the receiver ends the connection within `timeoutMs` (runs the UI loop).
    bool SeesEnd(int timeoutMs = 5000);
    // True when the connection is still open after the UI loop ran for `ms`.
    bool StaysOpen(int ms = 100);

private:
    int fd_ = -1;
};

// Connects, sends a whole record and shuts the sending side down: one recorder's notice.
void SendNotice(int port, const std::vector<uint8_t>& record);

}  // namespace kova_test
