#include "monitor/client_socket.h"

bool CClientSocket::SendAll(const uint8_t* data, size_t size) {
    if (!IsOpen()) return false;
    // Behind bytes already waiting: messages go out whole and in order.
    if (!m_unsent.empty()) {
        m_unsent.insert(m_unsent.end(), data, data + size);
        return true;
    }
    const long n = SendWhatFits(data, size);
    if (n < 0) return false;  // closed
    const size_t sent = static_cast<size_t>(n);
    if (sent < size) {
        m_unsent.assign(data + sent, data + size);
        WantSend(true);
    }
    return true;
}

void CClientSocket::OnSend() {
    const long n = SendWhatFits(m_unsent.data(), m_unsent.size());
    if (n < 0) {
        m_unsent.clear();  // the socket is closed
        return;
    }
    m_unsent.erase(m_unsent.begin(), m_unsent.begin() + n);
    if (m_unsent.empty()) WantSend(false);
}
