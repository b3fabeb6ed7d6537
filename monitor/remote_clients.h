#pragma once
// The monitoring client's LAN side: the video client of a site and its settings client,
// built by ConnectToSite and deleted by Stop. The per-tick step runs on the core tick thread;
// it only notices a refused login and hands the report and the deletion of the video client
// to the user-interface thread, which alone touches the sockets.
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "monitor/remote_setting_client.h"
#include "monitor/remote_video_client.h"
#include "platform/loop/ui_poster.h"

class CDvrSystem;

class CRemoteClients {
public:
    static constexpr int kVideoPort = 912;
    static constexpr int kSettingsPort = 913;

    // Call on the user-interface thread. `refused` runs there when a refused login has been
    // taken down (the window shows its message).
    CRemoteClients(CDvrSystem& system, std::function<void()> refused);
    ~CRemoteClients();
    CRemoteClients(const CRemoteClients&) = delete;
    CRemoteClients& operator=(const CRemoteClients&) = delete;

    // 1 when a connection is under way or made; 0 when the clients could not be made.
    int ConnectToSite(const std::string& address, const std::string& userName, const std::string& password,
                      const std::string& folder);
    // Closes and deletes both clients.
    void Stop();
    // True once the video client is connected.
    bool HasConnections() const { return m_pVideo && m_pVideo->IsConnected(); }
    // The video client's refused flag; 0 without one. Any thread.
    int IsLoginRefused() const { return m_bRefused.load(); }
    CRemoteVideoClient* GetVideoClient() const { return m_pVideo.get(); }
    CRemoteSettingClient* GetSettingClient() const { return m_pSettings.get(); }
    const std::string& GetAddress() const { return m_strAddress; }
    // Connections over so far: refused logins taken down and told, and video connections
    // that ended (user-interface thread).
    unsigned ConnectionsOver() const { return m_nOver; }

    // Runs on the user-interface thread when the video client ended the connection over a
    // reply it could not use (the reason is in the log).
    void SetRefusedFrameHandler(std::function<void()> handler) { m_onBadReply = std::move(handler); }

    // The per-tick step (core tick thread): a refused login is taken down on the
    // user-interface thread, once.
    void ProcessPendingSettings();

private:
    void TakeDownRefused(unsigned generation);

    CDvrSystem& m_system;
    std::function<void()> m_onRefused;
    std::function<void()> m_onBadReply;
    std::unique_ptr<CRemoteVideoClient> m_pVideo;
    std::unique_ptr<CRemoteSettingClient> m_pSettings;
    std::string m_strAddress;
    std::atomic<int> m_bRefused{0};
    std::atomic<bool> m_bRefusalPosted{false};
    // Counts the clients built, so a refusal posted for clients already stopped is dropped.
    std::atomic<unsigned> m_nGeneration{0};
    unsigned m_nOver = 0;
    plat::UiPoster m_poster;
};
