#pragma once
// The test's side of a loopback connection: a plain non-blocking socket that sends bytes and
// gathers replies while it pumps the UI loop, where the server under test runs.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/protocol/video_protocol.h"

namespace kova_test {

// Runs the UI loop until `done` or `timeoutMs`; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Runs the UI loop for `ms`.
void PumpFor(int ms);

class LoopbackClient {
public:
    // Connects to 127.0.0.1:`port`, from `sourceAddress` when given (any 127.x.y.z);
    // `receiveBuffer` > 0 sets a small receive buffer before connecting.
    explicit LoopbackClient(int port, const std::string& sourceAddress = "", int receiveBuffer = 0);
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    void Send(const uint8_t* data, size_t size);
    void SendRequest(const std::string& name, const std::string& password, int32_t channel);

    // Reads one whole reply (head, N bytes, 3 trailing) into `reply`; false on time-out or end.
    bool ReadReply(std::vector<uint8_t>* reply, int timeoutMs = 5000);
    // Reads what is there now (no waiting); false when the peer ended.
    bool Drain(std::vector<uint8_t>* into);
    // True when the server ends the connection within `timeoutMs`.
    bool SeesEnd(int timeoutMs = 5000);

    // Reply fields.
    static video_protocol::ReplyHead Head(const std::vector<uint8_t>& reply);

private:
    int fd_ = -1;
    bool ended_ = false;
    std::vector<uint8_t> pending_;
};

}  // namespace kova_test
