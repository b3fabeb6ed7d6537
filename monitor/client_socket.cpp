#include "monitor/client_socket.h"

bool CClientSocket::SendAll(const uint8_t* data, size_t size) {
    if (!IsOpen()) return false;
    // Behind bytes already waiting: messages go out whole and in order.
    if (!m_unsent.empty()) {
        m_unsent.insert(m_unsent.end(), data, data + size);
        return true;
    }
    size_t sent = 0;
    while (sent < size) {
        const long n = Send(data + sent, size - sent);
        if (n < 0 && WouldBlock()) break;
        if (n <= 0) {
            Close();
            return false;
        }
        sent += static_cast<size_t>(n);
    }
    if (sent < size) {
        m_unsent.assign(data + sent, data + size);
        WantSend(true);
    }
    return true;
}

void CClientSocket::OnSend() {
    while (!m_unsent.empty()) {
        const long n = Send(m_unsent.data(), m_unsent.size());
        if (n < 0 && WouldBlock()) return;
        if (n <= 0) {
            m_unsent.clear();
            WantSend(false);
            Close();
            return;
        }
        m_unsent.erase(m_unsent.begin(), m_unsent.begin() + n);
    }
    WantSend(false);
}
