#pragma once
// The server's services around its core: the configuration file, the remote viewing servers
// (TCP 912, 913, 914), the web page server (80), the command server (81), the answering modem
// and the address announcements. The server program installs them into its core
// (MakeServerCore); the monitoring client links none of this, so it links no listener.
//
// Threads: Tick runs on the core tick thread; everything else on the user-interface thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "platform/draw/back_buffer.h"
#include "platform/loop/ui_poster.h"
#include "server/config_file/config_file_keeper.h"
#include "server/core/core_services.h"
#include "server/mail/ip_announce_service.h"
#include "server/modem/modem_remote_link.h"
#include "server/net/http_server.h"
#include "server/net/remote_control_server.h"
#include "server/net/remote_server.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_video_source.h"

class CCaptureCardSet;
class CDvrCore;

class CServerServices : public ICoreServices {
public:
    explicit CServerServices(CDvrCore& core);
    ~CServerServices() override;
    CServerServices(const CServerServices&) = delete;
    CServerServices& operator=(const CServerServices&) = delete;

    void OnProfileLoaded() override;
    void OnRemoteSwitchLoaded() override;
    void OnFileLoaded() override;
    void OnAnnounceChanged() override;
    void Tick(int tick) override;
    void Stop() override;

    CConfigFileKeeper& ConfigFile() { return m_configFile; }
    // Runs while the announcement flag is set, on a copy of the core's settings.
    CIpAnnounceService& GetIpAnnounceService() { return m_ipAnnounce; }
    CRemoteServer& GetRemoteServer() { return m_remoteServer; }
    // The command server on TCP 81; null until the profile's RemoteControl starts it.
    CRemoteControlServer* GetCommandServer() const { return m_pCommandServer.get(); }
    // The command server's limits (tests shorten its idle time); used when it next starts.
    void SetCommandServerOptions(const RemoteControlOptions& options) { m_commandOptions = options; }
    // The web page server on TCP 80; null until a RemoteControl switch starts it.
    CHttpServer* GetHttpServer() const { return m_pHttpServer.get(); }
    CModemRemoteLink& GetModemLink() { return m_modemLink; }
    // What the modem link serves: the channel set, the accounts, the video and the settings of the core.
    CModemRemoteLink::Services ModemServices();
    // Starts the remote servers of TCP 912, 913, 914 and 80 when RemoteControl is on (a second
    // start is harmless).
    void StartRemoteServers();
    // Starts the command server of TCP 81 when RemoteControl is on and it is not running.
    void StartCommandServer();
    // Ends the web page server on TCP 80 (its connections end with it); the viewing servers
    // and the command port are stopped or kept by their own owners.
    void StopHttpServer();

private:
    void StartAnnouncements();
    // A set from a remote client changes a camera on the core tick thread; the file is then
    // rewritten on the UI thread, as after the setup screens, once for sets that come together.
    void SaveAfterRemoteSet();

    CDvrCore& m_core;
    // Goes last: a write queued behind the window is written when it goes.
    CConfigFileKeeper m_configFile;
    // Uses nothing of the core; stopped by Stop.
    CIpAnnounceService m_ipAnnounce;
    // Closed first by Stop.
    plat::UiPoster m_savePoster;
    std::atomic<bool> m_bRemoteSavePosted{false};
    // Goes first: its coding threads read the channel set and the user list.
    CRemoteVideoSource m_remoteSource;
    CRemoteSettingsSource m_settingsSource;
    CRemoteServer m_remoteServer;
    // Goes before the channel set, the user list and the video source it serves.
    CModemRemoteLink m_modemLink;
    // After the channel set, the remote server and the pan/tilt/zoom sender, which it uses;
    // ended first by Stop.
    std::unique_ptr<CRemoteControlServer> m_pCommandServer;
    RemoteControlOptions m_commandOptions;
    std::unique_ptr<CHttpServer> m_pHttpServer;
};

// A core with the server's services installed: the server program's, and its tests'.
std::unique_ptr<CDvrCore> MakeServerCore(CCaptureCardSet* captureSet, plat::BackBuffer& buffer,
                                         const std::string& profileKey);
// The services MakeServerCore installed into `core`.
CServerServices& ServerServicesOf(CDvrCore& core);
// Their configuration file.
CConfigFileKeeper& ConfigFileOf(CDvrCore& core);
