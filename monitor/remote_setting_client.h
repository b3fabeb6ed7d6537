#pragma once
// The monitoring client's settings connection to a site's TCP 913: one request per
// connection, to get one camera's settings (with the site's voice modem lines) or to send
// them back. A get's reply is gathered until its 263 + N bytes are there and checked by the
// wire-format library (settings_protocol::ReplyGatherer); a reply that cannot be used ends
// the connection without one.
//
// Threads: the user-interface thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/protocol/settings_reply_gatherer.h"
#include "monitor/client_socket.h"

class CDvrSystem;

class CRemoteSettingClient : public CClientSocket {
public:
    static constexpr int kGet = 1;
    static constexpr int kSet = 2;

    // `system` holds the local cameras whose settings a set sends (as they are when the set
    // is started).
    CRemoteSettingClient(CDvrSystem& system, std::string userName, std::string password, int port);

    // Each starts a new connection to `address` for camera `camera` (0-15); false when no
    // attempt could start (the reply length stays 0).
    bool GetSettings(const std::string& address, int camera);
    bool SendSettings(const std::string& address, int camera);

    // 0 while no reply; for a get the reply's size, for a set 1 once the site closed.
    int GetReplyLength() const { return m_nReplyLength; }
    bool HasReply() const { return m_nReplyLength != 0; }
    // A get's reply as the gatherer checked and read it; null while there is none.
    const settings_protocol::SettingsReply* Reply() const { return m_parsed ? &*m_parsed : nullptr; }
    int GetMode() const { return m_nMode; }
    int GetCamera() const { return m_nCamera; }
    const std::string& LastError() const { return m_strError; }

protected:
    void OnConnect(int error) override;
    void OnReceive() override;
    void OnClose() override;

private:
    bool Start(const std::string& address, int camera, int mode);
    void Refuse(const std::string& why);

    CDvrSystem& m_system;
    std::string m_strUserName;
    std::string m_strPassword;
    int m_nPort;
    std::string m_strSite;  // the address of the latest request
    int m_nMode = 0;
    int m_nCamera = 0;
    std::vector<uint8_t> m_request;  // what the connection sends once made
    std::unique_ptr<settings_protocol::ReplyGatherer> m_pGatherer;
    size_t m_gathered = 0;  // the bytes of the reply gathered so far
    std::optional<settings_protocol::SettingsReply> m_parsed;
    int m_nReplyLength = 0;
    std::string m_strError;
};
