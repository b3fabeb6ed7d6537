#pragma once
// The monitoring client's connections to a site: an asynchronous socket that sends whole
// messages, keeping what the socket cannot take now and sending it on when it can.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/net/async_socket.h"

class CClientSocket : public plat::AsyncSocket {
public:
    // Sends all `size` bytes, now or later; false when the connection failed (it is closed).
    bool SendAll(const uint8_t* data, size_t size);
    // Bytes still waiting to be sent.
    size_t Unsent() const { return m_unsent.size(); }

protected:
    void OnSend() override;

private:
    std::vector<uint8_t> m_unsent;
};
