/*
 * Owns the LAN clients and carries a refused login from the core tick thread to the user-interface
 * thread. The video client's handler sets m_bRefused, and ProcessPendingSettings posts
 * TakeDownRefused once. A generation count makes posts for clients that Stop already dropped do
 * nothing.
 */
#include "monitor/remote_clients.h"

#include "platform/base/ports.h"

CRemoteClients::CRemoteClients(CDvrSystem& system, std::function<void()> refused)
    : m_system(system), m_onRefused(std::move(refused)) {}

CRemoteClients::~CRemoteClients() {
    m_poster.Close();
    Stop();
}

int CRemoteClients::ConnectToSite(const std::string& address, const std::string& userName,
                                  const std::string& password, const std::string& folder) {
    // A connected video client keeps its connection: 1 is returned and nothing is rebuilt.
    if (m_pVideo && m_pVideo->IsConnected()) return 1;
    Stop();
    auto video = std::make_unique<CRemoteVideoClient>(m_system, userName, password, folder);
    video->SetRefusedHandler([this] { m_bRefused.store(1); });
    CRemoteVideoClient* client = video.get();
    video->SetEndHandler([this, client] {
        ++m_nOver;
        if (!client->LastError().empty() && m_onBadReply) m_poster.Post(m_onBadReply);
    });
    auto settings =
        std::make_unique<CRemoteSettingClient>(m_system, userName, password, plat::PortNumber(kSettingsPort));
    // When ConnectTo fails, both new clients are dropped here and 0 is returned; the previous
    // clients were already stopped.
    if (!video->ConnectTo(address, plat::PortNumber(kVideoPort))) return 0;
    m_pVideo = std::move(video);
    m_pSettings = std::move(settings);
    m_strAddress = address;
    return 1;
}

void CRemoteClients::Stop() {
    // Bumping the generation makes any take-down already posted for the old clients return without
    // acting.
    ++m_nGeneration;
    m_pVideo.reset();
    m_pSettings.reset();
    m_bRefused.store(0);
    m_bRefusalPosted.store(false);
}

void CRemoteClients::ProcessPendingSettings() {
    // exchange(true) lets only the first tick after a refusal post; later ticks return until the
    // take-down clears both flags.
    if (!m_bRefused.load() || m_bRefusalPosted.exchange(true)) return;
    const unsigned generation = m_nGeneration.load();
    m_poster.Post([this, generation] { TakeDownRefused(generation); });
}

void CRemoteClients::TakeDownRefused(unsigned generation) {
    if (generation != m_nGeneration.load()) return;
    // The refusal is over once told: a new connect starts clean.
    m_pVideo.reset();
    m_bRefused.store(0);
    m_bRefusalPosted.store(false);
    ++m_nOver;
    if (m_onRefused) m_onRefused();
}
