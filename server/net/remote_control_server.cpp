#include "server/net/remote_control_server.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <deque>
#include <vector>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "platform/base/tick.h"
#include "server/channels/channel_bank.h"
#include "lib/protocol/command_protocol.h"
#include "server/net/connection_limits.h"
#include "server/net/viewer_peers.h"

using namespace command_protocol;

namespace {
constexpr uint32_t kIdleTimer = 1;
constexpr size_t kMaxQueuedCatalogues = 2;
}  // namespace

class CRemoteControlServer::Connection : public CRemoteSocket {
public:
    Connection(CRemoteControlServer& server, int port)
        : server_(server), port_(port), accepted_(plat::TickCount()), lastActivity_(accepted_) {}

    bool LoggedIn() const { return server_.viewers_.Contains(PeerAddress()); }
    plat::Tick Accepted() const { return accepted_; }
    bool IsIdle(plat::Tick now) const {
        const RemoteControlOptions& o = server_.options_;
        return connection_limits::IsOverdue(LoggedIn(), now, accepted_, lastActivity_, o.requestDeadlineMs, o.idleMs);
    }

protected:
    void OnReceive() override {
        uint8_t bytes[kReadBytes];
        const long n = Receive(bytes, sizeof bytes);
        if (n <= 0) return;  // nothing now, or the end (OnClose follows)
        // Only a viewer that is logged in on the video port may steer the server; what
        // others send is dropped and keeps nothing open.
        if (!LoggedIn()) return;
        lastActivity_ = plat::TickCount();
        bool catalogued = false;
        for (long i = 0; i < n; ++i) {
            const Command c = Decode(bytes[i]);
            if (c.action == Action::Catalogue) {
                if (catalogued) continue;
                catalogued = true;
            }
            Carry(c);
        }
        if (!outgoing_.empty()) SendQueued();
    }
    void OnSend() override { SendQueued(); }
    void OnClose() override { server_.Remove(this); }

private:
    void Carry(const Command& c) {
        CChannelBank& bank = server_.bank_;
        switch (c.action) {
            case Action::Play: {
                std::string path;
                if (!bank.GetRecordingList().GetEntry(static_cast<size_t>(c.value), path)) return;
                bank.ClosePlayback();
                // A recording that cannot be opened is logged by the playback; no box.
                bank.OpenPlayback(path);
                return;
            }
            case Action::Speed: speed_ = c.value; return;
            case Action::Port: port_ = c.value; return;
            case Action::Direction: bank.GetPlayback().SetDirection(c.value); return;
            case Action::Step: bank.GetPlayback().SetStep(c.value); return;
            case Action::Catalogue: QueueCatalogue(); return;
            case Action::Ptz: {
                const PtzSettings s = server_.ptzSettings_ ? server_.ptzSettings_() : PtzSettings();
                if (s.enabled && server_.ptz_) server_.ptz_({s.protocol, port_, c.value, speed_});
                return;
            }
            case Action::Ignore: return;
        }
    }

    void QueueCatalogue() {
        if (outgoing_.size() >= kMaxQueuedCatalogues) return;
        CChannelBank& bank = server_.bank_;
        bank.RebuildRecordingList();
        std::vector<uint8_t> block(kMaxReplyBytes);
        block.resize(BuildCatalogue(bank.GetRecordingList().Entries(), block.data()));
        outgoing_.push_back(std::move(block));
    }

    void SendQueued() {
        while (!outgoing_.empty()) {
            const std::vector<uint8_t>& block = outgoing_.front();
            const long n = SendAll(block.data() + sent_, block.size() - sent_);
            if (n < 0) {
                // The socket is closed; the end reaches OnClose through the read side.
                outgoing_.clear();
                server_.Remove(this);
                return;
            }
            sent_ += static_cast<size_t>(n);
            if (sent_ < block.size()) {
                WantSend(true);
                return;
            }
            lastActivity_ = plat::TickCount();
            outgoing_.pop_front();
            sent_ = 0;
        }
        WantSend(false);
    }

    CRemoteControlServer& server_;
    int speed_ = kStartSpeed;
    int port_;
    std::deque<std::vector<uint8_t>> outgoing_;
    size_t sent_ = 0;
    plat::Tick accepted_;
    plat::Tick lastActivity_;
};

CRemoteControlServer::CRemoteControlServer(CChannelBank& bank, const CViewerPeers& viewers, PtzSink ptz,
                                           std::function<PtzSettings()> ptzSettings,
                                           const RemoteControlOptions& options)
    : bank_(bank),
      viewers_(viewers),
      ptz_(std::move(ptz)),
      ptzSettings_(std::move(ptzSettings)),
      options_(options),
      timers_([this](uint32_t) { CloseIdle(); }) {}

CRemoteControlServer::~CRemoteControlServer() {
    timers_.KillAll();
    Close();
    connections_.clear();
}

bool CRemoteControlServer::Start() {
    if (IsOpen()) return true;
    const std::string why = ListenOrExplain(*this, options_.port, kPort, "Command server", kBacklog);
    if (!why.empty()) {
        AppendLogLine("Control.log", why.c_str());
        return false;
    }
    timers_.SetTimer(kIdleTimer, options_.idleCheckMs);
    return true;
}

void CRemoteControlServer::OnAccept() {
    const PtzSettings s = ptzSettings_ ? ptzSettings_() : PtzSettings();
    auto connection = std::make_unique<Connection>(*this, s.port);
    if (!Accept(*connection)) return;
    std::vector<connection_limits::Held> held;
    for (const auto& c : connections_) held.push_back({c.get(), c->PeerAddress(), 0, c->LoggedIn(), c->Accepted()});
    const connection_limits::Verdict verdict = connection_limits::Admit(
        held, connection->PeerAddress(), 0, {options_.maxConnections, options_.maxPerAddress});
    // Over a limit the connection is taken and closed at once.
    if (!verdict.admit) return;
    if (verdict.evict) Remove(static_cast<Connection*>(const_cast<void*>(verdict.evict)));
    connections_.push_back(std::move(connection));
}

void CRemoteControlServer::Remove(Connection* connection) {
    auto it = std::find_if(connections_.begin(), connections_.end(),
                           [connection](const auto& c) { return c.get() == connection; });
    if (it == connections_.end()) return;
    std::unique_ptr<Connection> ending = std::move(*it);
    connections_.erase(it);
    ending->Close();
}

void CRemoteControlServer::CloseIdle() {
    const plat::Tick now = plat::TickCount();
    std::vector<Connection*> idle;
    for (const auto& c : connections_)
        if (c->IsIdle(now)) idle.push_back(c.get());
    for (Connection* c : idle) Remove(c);
}
