#include "monitor/remote_setting_client.h"

#include <cstring>

#include "lib/persistence/log_writer.h"
#include "lib/protocol/settings_protocol.h"
#include "platform/base/little_endian.h"
#include "server/display/dvr_system.h"

namespace sp = settings_protocol;

CRemoteSettingClient::CRemoteSettingClient(CDvrSystem& system, std::string userName, std::string password,
                                           int port)
    : m_system(system), m_strUserName(std::move(userName)), m_strPassword(std::move(password)), m_nPort(port) {}

bool CRemoteSettingClient::GetSettings(const std::string& address, int camera) {
    return Start(address, camera, kGet);
}

bool CRemoteSettingClient::SendSettings(const std::string& address, int camera) {
    return Start(address, camera, kSet);
}

bool CRemoteSettingClient::Start(const std::string& address, int camera, int mode) {
    Close();
    m_nReplyLength = 0;
    m_reply.clear();
    m_nExpected = 0;
    m_strError.clear();
    m_nMode = mode;
    m_nCamera = camera;
    if (mode == kGet) {
        m_request = sp::BuildRequest(sp::kGetKind, m_strUserName, m_strPassword, camera);
    } else {
        // The settings as they are now: frames that arrive before the connection is made
        // set the camera's name from the site again.
        CCamera* local = m_system.GetCamera(camera);
        std::vector<uint8_t> blob(sp::kMaxBlobBytes);
        const int n = local ? local->Save(blob.data(), blob.size()) : 0;
        if (n <= 0) {
            m_strError = "the camera's settings do not fit a request";
            return false;
        }
        blob.resize(static_cast<size_t>(n));
        m_request = sp::BuildRequest(sp::kSetKind, m_strUserName, m_strPassword, camera, blob);
    }
    return Connect(address, m_nPort);
}

void CRemoteSettingClient::OnConnect(int error) {
    if (error != 0) return;
    SendAll(m_request.data(), m_request.size());
}

bool CRemoteSettingClient::CheckHead() {
    const int32_t status = static_cast<int32_t>(plat::LoadLe32(m_reply.data() + sp::kKindOffset));
    const int32_t slot = static_cast<int32_t>(plat::LoadLe32(m_reply.data() + sp::kSlotOffset));
    const int32_t n = static_cast<int32_t>(plat::LoadLe32(m_reply.data() + sp::kLengthOffset));
    if (status != 0 && status != 1) {
        Refuse("the reply's status is neither 0 nor 1");
        return false;
    }
    if (slot != m_nCamera && !(status == 0 && slot == sp::kRefused)) {
        Refuse("the reply names another camera than the one asked for");
        return false;
    }
    if (n < 0 || static_cast<size_t>(n) > sp::kMaxBlobBytes || (status == 0 && n != 0)) {
        Refuse("the reply's byte count lies outside the buffer");
        return false;
    }
    m_nExpected = sp::kGetRequestBytes + static_cast<size_t>(n);
    return true;
}

void CRemoteSettingClient::OnReceive() {
    if (m_nMode != kGet) {
        // A set is answered by the site closing the connection; nothing is read.
        m_nReplyLength = 1;
        return;
    }
    if (m_nReplyLength != 0) return;
    // Never past the end of this reply, and never past the buffer.
    const size_t target = m_nExpected ? m_nExpected : sp::kHeadBytes;
    const size_t have = m_reply.size();
    m_reply.resize(target);
    const long n = Receive(m_reply.data() + have, target - have);
    m_reply.resize(have + (n > 0 ? static_cast<size_t>(n) : 0));
    if (n <= 0) return;
    if (m_nExpected == 0 && m_reply.size() == sp::kHeadBytes && !CheckHead()) return;
    if (m_nExpected != 0 && m_reply.size() == m_nExpected) {
        m_nReplyLength = static_cast<int>(m_nExpected);
        Close();
    }
}

void CRemoteSettingClient::Refuse(const std::string& why) {
    m_strError = why;
    AppendLogLine("Remote.log", ("Settings reply from " + PeerAddress() + " refused: " + why).c_str());
    m_reply.clear();
    Close();
}

void CRemoteSettingClient::OnClose() {
    Close();
    // A set counts as done once the site has closed the connection; a get that ended
    // before its reply was whole leaves no reply.
    if (m_nMode == kSet) m_nReplyLength = 1;
}

int CRemoteSettingClient::CopyReply(uint8_t* destination) const {
    if (m_nReplyLength <= 0 || m_nMode != kGet) return 0;
    std::memcpy(destination, m_reply.data(), static_cast<size_t>(m_nReplyLength));
    return 1;
}
