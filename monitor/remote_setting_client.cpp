#include "monitor/remote_setting_client.h"


#include "lib/persistence/log_writer.h"
#include "lib/protocol/settings_protocol.h"
#include "lib/protocol/settings_reply_gatherer.h"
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
    m_gathered = 0;
    m_parsed.reset();
    m_pGatherer = std::make_unique<sp::ReplyGatherer>(camera);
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
    m_strSite = address;
    return Connect(address, m_nPort);
}

void CRemoteSettingClient::OnConnect(int error) {
    if (error != 0) {
        const std::string line = "Settings connection to " + m_strSite + " failed: " + plat::AsyncSocket::LastError();
        AppendLogLine("Remote.log", line.c_str());
        return;
    }
    SendAll(m_request.data(), m_request.size());
}

void CRemoteSettingClient::OnReceive() {
    if (m_nMode != kGet) {
        // A set is answered by the site closing the connection; nothing is read.
        m_nReplyLength = 1;
        return;
    }
    if (m_nReplyLength != 0 || !m_pGatherer) return;
    uint8_t chunk[16384];
    const long n = Receive(chunk, sizeof chunk);
    if (n <= 0) return;
    size_t used = 0;
    const auto state = m_pGatherer->Add(chunk, static_cast<size_t>(n), &used);
    m_gathered += used;
    switch (state) {
        case sp::ReplyGatherer::State::NeedMore: return;
        case sp::ReplyGatherer::State::Bad: Refuse(m_pGatherer->Error()); return;
        default: break;  // settings, none, or a refused login: the reply says which
    }
    m_parsed = m_pGatherer->Reply();
    m_nReplyLength = static_cast<int>(m_gathered);
    Close();
}

void CRemoteSettingClient::Refuse(const std::string& why) {
    m_strError = why;
    AppendLogLine("Remote.log", ("Settings reply from " + PeerAddress() + " refused: " + why).c_str());
    m_parsed.reset();
    Close();
}

void CRemoteSettingClient::OnClose() {
    Close();
    // A set counts as done once the site has closed the connection; a get that ended
    // before its reply was whole leaves no reply, and says so.
    if (m_nMode == kSet)
        m_nReplyLength = 1;
    else if (m_nReplyLength == 0 && m_strError.empty())
        Refuse("the connection ended before the reply was whole");
}
