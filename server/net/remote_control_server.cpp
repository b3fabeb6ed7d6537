/*
 * Runs the command port's connections and its admission and expiry rules. Each connection reads
 * raw bytes and, only while its peer address holds a logged-in viewer, decodes every byte as a
 * command. Commands other than a catalogue go straight to its handler; catalogue replies are
 * queued in outgoing_ and sent by SendQueued, which resumes from OnSend when the socket was full.
 * The server listens in Start, makes a connection per accept, admits through
 * connection_limits::AdmitAmong with its two limits, and asks IsIdle on each sweep.
 */
#include "server/net/remote_control_server.h"

#include <array>
#include <cstdio>
#include <deque>
#include <vector>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "platform/base/tick.h"
#include "lib/protocol/command_protocol.h"
#include "server/net/connection_limits.h"
#include "server/net/remote_socket.h"
#include "server/net/viewer_peers.h"

using namespace command_protocol;

namespace {
// Caps the catalogue blocks waiting in outgoing_; a request beyond it is dropped, not queued.
constexpr size_t kMaxQueuedCatalogues = 2;
}  // namespace

class CCommandConnection : public CRemoteSocket {
public:
    explicit CCommandConnection(CRemoteControlServer& server)
        : server_(server),
          handler_(server.bank_, server.ptz_, server.ptzSettings_),
          accepted_(plat::TickCount()),
          lastActivity_(accepted_) {}

    bool LoggedIn() const { return server_.viewers_.Contains(PeerAddress()); }
    plat::Tick Accepted() const { return accepted_; }
    bool IsIdle(plat::Tick now) const {
        const RemoteControlOptions& o = server_.options_;
        // LoggedIn() is asked anew on every sweep, so a connection's standing follows its
        // address's viewer as it comes and goes.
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
        // Activity is stamped only after the login check, so bytes from an address without a
        // viewer never refresh lastActivity_.
        lastActivity_ = plat::TickCount();
        bool catalogued = false;
        for (long i = 0; i < n; ++i) {
            const Command c = Decode(bytes[i]);
            if (c.action != Action::Catalogue) {
                handler_.Carry(c);
                continue;
            }
            // One list per read, and two waiting at most: a peer that asks faster than it
            // reads cannot make the server build lists without end.
            if (catalogued) continue;
            catalogued = true;
            // Example: three catalogue bytes in one read with one block unsent add one block (1 <
            // 2); with two waiting they add none.
            if (outgoing_.size() < kMaxQueuedCatalogues) outgoing_.push_back(handler_.Catalogue());
        }
        if (!outgoing_.empty()) SendQueued();
    }
    void OnSend() override { SendQueued(); }
    // Same exit as a failed send in SendQueued: the server's Remove.
    void OnClose() override { server_.Remove(this); }

private:
    void SendQueued() {
        while (!outgoing_.empty()) {
            const std::vector<uint8_t>& block = outgoing_.front();
            // sent_ is the offset into the front block, kept across calls so a block cut short
            // resumes where it stopped.
            const long n = SendWhatFits(block.data() + sent_, block.size() - sent_);
            if (n < 0) {
                // The socket is closed; the end reaches OnClose through the read side.
                outgoing_.clear();
                server_.Remove(this);
                return;
            }
            sent_ += static_cast<size_t>(n);
            if (sent_ < block.size()) {
                // Asks for OnSend once the socket can take more; WantSend(false) below stops it
                // when the queue is empty.
                WantSend(true);
                return;
            }
            // A finished block counts as activity, so a peer reading slow lists is not treated as
            // idle.
            lastActivity_ = plat::TickCount();
            outgoing_.pop_front();
            sent_ = 0;
        }
        WantSend(false);
    }

    CRemoteControlServer& server_;
    CCommandHandler handler_;
    std::deque<std::vector<uint8_t>> outgoing_;
    size_t sent_ = 0;
    plat::Tick accepted_;
    plat::Tick lastActivity_;
};

CRemoteControlServer::CRemoteControlServer(CChannelBank& bank, const CViewerPeers& viewers, PtzSink ptz,
                                           std::function<PtzSettings()> ptzSettings,
                                           const RemoteControlOptions& options)
    : bank_(bank), viewers_(viewers), ptz_(std::move(ptz)), ptzSettings_(std::move(ptzSettings)), options_(options) {}

CRemoteControlServer::~CRemoteControlServer() { CloseAll(); }

bool CRemoteControlServer::Start() {
    // Already listening returns true at once, so a second call neither reopens the port nor starts
    // sweeps twice.
    if (IsOpen()) return true;
    // An empty string means the port is held; anything else is the reason, written to Control.log.
    const std::string why = ListenOrExplain(*this, options_.port, kPort, "Command server", kBacklog);
    if (!why.empty()) {
        AppendLogLine("Control.log", why.c_str());
        return false;
    }
    // Sweeps begin only after a successful listen; each one asks Expired of every connection.
    StartSweeps(options_.idleCheckMs);
    return true;
}

std::shared_ptr<CCommandConnection> CRemoteControlServer::MakeConnection() {
    return std::make_shared<CCommandConnection>(*this);
}

CRemoteControlServer::Verdict CRemoteControlServer::Admit(const CCommandConnection& newcomer) {
    const auto [admit, evict] = connection_limits::AdmitAmong(Connections(), newcomer,
                                                              {options_.maxConnections, options_.maxPerAddress},
                                                              [](const CCommandConnection& c) { return c.LoggedIn(); });
    return {admit, evict};
}

bool CRemoteControlServer::Expired(const CCommandConnection& connection, plat::Tick now) const {
    return connection.IsIdle(now);
}
