#include "server/services/server_services.h"

#include "lib/persistence/log_writer.h"
#include "platform/modem/modem_probe.h"
#include "server/channels/channel_count.h"
#include "server/core/dvr_core.h"

namespace {

void Log(const std::string& line) { AppendLogLine("Control.log", line.c_str()); }

}  // namespace

CServerServices::CServerServices(CDvrCore& core)
    : m_core(core),
      m_configFile(core),
      m_remoteSource(core.GetDvrSystem(), core.GetUserList(), core.m_bWebCamera),
      m_settingsSource(core.GetDvrSystem(), core.GetUserList()) {
    m_settingsSource.SetConfigRoom([this](const std::map<int, size_t>& sizes) { return m_configFile.FitsWith(sizes); });
}

CServerServices::~CServerServices() { Stop(); }

void CServerServices::Stop() {
    m_savePoster.Close();
    m_pHttpServer.reset();
    m_pCommandServer.reset();
    m_remoteServer.Stop();
    m_modemLink.Close();
    m_ipAnnounce.Stop();
    plat::JoinModemProbe();
}

CModemRemoteLink::Services CServerServices::ModemServices() {
    return CModemRemoteLink::Services{&m_core.GetDvrSystem(), &m_core.GetUserList(), &m_remoteSource,
                                      &m_settingsSource, g_nChannels};
}

void CServerServices::OnProfileLoaded() {
    m_configFile.OnProfileLoaded();
    // Modems listed without what they can carry are asked once, off this thread; the modem
    // link opens its line after that. A modem that cannot be opened is logged by the link
    // and reported nowhere else.
    plat::StartModemProbe();
    if (m_core.m_bModemControl && !m_modemLink.StartOpen(m_core.m_strModemName, ModemServices()))
        Log("Modem " + m_core.m_strModemName + " is not in the modem list; modem calls are not taken.");
}

void CServerServices::OnRemoteSwitchLoaded() {
    StartRemoteServers();
    // Only the profile's switch starts the command port; the configuration file's does not.
    StartCommandServer();
}

void CServerServices::OnFileLoaded() {
    StartRemoteServers();
    StartAnnouncements();
}

void CServerServices::OnAnnounceChanged() { StartAnnouncements(); }

void CServerServices::StartAnnouncements() {
    // The service takes new settings only while stopped; a flag that is off leaves it so.
    m_ipAnnounce.Stop();
    if (!m_core.m_bIpAnnounce) return;
    m_ipAnnounce.ApplySettings(m_core.GetIpAnnounceFileSettings());
    if (!m_ipAnnounce.Start())
        Log("IP announcement not started: its mailbox server, SMTP server or address is empty, or its interval is "
            "below 10 seconds.");
}

void CServerServices::Tick(int tick) {
    if (m_core.m_bRemoteControl && m_remoteServer.ProcessPendingSettings()) SaveAfterRemoteSet();
    if (m_core.m_bModemControl && m_modemLink.Tick(tick)) SaveAfterRemoteSet();
}

void CServerServices::SaveAfterRemoteSet() {
    // The save reads the whole core, which is the UI thread's; and a burst of sets needs only
    // the file of the last one.
    if (m_bRemoteSavePosted.exchange(true)) return;
    m_savePoster.Post([this] {
        m_bRemoteSavePosted = false;
        m_configFile.Rewrite();
    });
}

void CServerServices::StartRemoteServers() {
    if (!m_core.m_bRemoteControl) return;
    m_settingsSource.SetVoiceDevices(&CModemRemoteLink::VoiceModemNames);
    m_remoteServer.Start(&m_remoteSource, &m_settingsSource);
    if (!m_pHttpServer) {
        m_pHttpServer = std::make_unique<CHttpServer>(m_remoteServer, m_remoteSource, [this] {
            return m_core.m_bPublicAddress ? m_core.m_strPublicAddress : std::string();
        });
        m_pHttpServer->Start();
    }
}

void CServerServices::StartCommandServer() {
    if (!m_core.m_bRemoteControl || m_pCommandServer) return;
    CDvrCore& core = m_core;
    m_pCommandServer = std::make_unique<CRemoteControlServer>(
        core.GetDvrSystem(), m_remoteServer.GetViewerPeers(),
        [&core](const PtzRequest& c) { core.SendPtzCommand(c.protocol, c.port, c.code, c.speed); },
        [&core] { return PtzSettings{core.m_bPtzEnable != 0, core.m_nPtzProtocol, core.m_nPtzPort}; },
        m_commandOptions);
    m_pCommandServer->Start();
}

void CServerServices::StopHttpServer() { m_pHttpServer.reset(); }

std::unique_ptr<CDvrCore> MakeServerCore(CCaptureCardSet* captureSet, plat::BackBuffer& buffer,
                                         const std::string& profileKey) {
    auto core = std::make_unique<CDvrCore>(captureSet, buffer, profileKey);
    core->InstallServices(std::make_unique<CServerServices>(*core));
    return core;
}

CServerServices& ServerServicesOf(CDvrCore& core) { return static_cast<CServerServices&>(*core.Services()); }

CConfigFileKeeper& ConfigFileOf(CDvrCore& core) { return ServerServicesOf(core).ConfigFile(); }
