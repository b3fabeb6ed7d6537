#include "server/net/remote_server.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "platform/base/text.h"
#include "server/net/connection_limits.h"
#include "server/net/remote_audio_session.h"
#include "server/net/remote_setting_session.h"
#include "server/net/remote_video_session.h"
#include "server/net/remote_video_source.h"

// The TCP 914 and 913 listeners: each hands its connections to the server.
class CRemoteServer::Listener : public CRemoteSocket {
public:
    Listener(CRemoteServer& server, CRemoteSession::Kind kind) : server_(server), kind_(kind) {}

protected:
    void OnAccept() override {
        server_.AcceptPending(*this, [this] { return server_.MakeSession(kind_); });
    }

private:
    CRemoteServer& server_;
    CRemoteSession::Kind kind_;
};

CRemoteServer::CRemoteServer(const RemoteServerOptions& options)
    : options_(options),
      audioListener_(std::make_unique<Listener>(*this, CRemoteSession::Kind::Audio)),
      settingsListener_(std::make_unique<Listener>(*this, CRemoteSession::Kind::Settings)),
      audio_(options.audioInput),
      throttle_(options.throttle),
      logLimits_{CLogRateLimit(options.logIntervalMs), CLogRateLimit(options.logIntervalMs),
                 CLogRateLimit(options.logIntervalMs)},
      pool_(1),
      connectionThreads_(options.codingThreads) {}

CRemoteServer::~CRemoteServer() {
    // Connections that end by themselves meanwhile are not looked for any more.
    poster_.Close();
    CloseListeners();
    connectionThreads_.Stop();
    pool_.Stop();
    peers_.Clear();
    accounts_.Clear();
}

bool CRemoteServer::ListenOn(plat::AsyncSocket& socket, int option, int wellKnown, const char* what) {
    const std::string why = ListenOrExplain(socket, option, wellKnown, what, kBacklog, false);
    if (why.empty()) {
        reportedFailures_.erase(wellKnown);
        return true;
    }
    // The core starts the servers twice at start-up: a port that stays taken is reported once.
    std::string& reported = reportedFailures_[wellKnown];
    if (reported == why) return false;
    reported = why;
    std::fprintf(stderr, "%s\n", why.c_str());
    Log(kControlLog, why);
    return false;
}

bool CRemoteServer::Start(const CRemoteVideoSource* source, CRemoteSettingsSource* settings) {
    if (started_) return true;
    source_ = source;
    settings_ = settings;
    if (HasConnections()) return true;
    // The threads live only while the server does, so a server switched off holds none.
    pool_.Start();
    bool ok = connectionThreads_.Start();
    if (!ok) Log(kControlLog, "Remote video server: cannot start its threads");
    ok = ok && ListenOn(*this, options_.videoPort, kVideoPort, "Remote video server");
    if (!ok) {
        // Without video there is nothing to serve: the threads end again. Stopping them
        // writes the line first.
        Close();
        connectionThreads_.Stop();
        pool_.Stop();
        return false;
    }
    // Sound and settings stand alone: a port another program holds (a notice receiver on
    // this PC takes 914) leaves the viewers and the other port served.
    bool all = true;
    if (settings_) {
        all = ListenOn(*audioListener_, options_.audioPort, kAudioPort, "Remote audio server");
        all = ListenOn(*settingsListener_, options_.settingsPort, kSettingsPort, "Remote settings server") && all;
    }
    StartSweeps(options_.idleCheckMs);
    started_ = true;
    return all;
}

void CRemoteServer::CloseListeners() {
    audioListener_->Close();
    settingsListener_->Close();
    // Each session's end closes its socket, so the peer sees the end of the stream.
    CloseAll();
}

void CRemoteServer::Stop() {
    if (!started_ && !HasConnections()) return;
    CloseListeners();
    // A reply being coded finishes and goes nowhere; log lines still queued are written.
    connectionThreads_.Stop();
    pool_.Stop();
    started_ = false;
}

int CRemoteServer::AudioPort() const { return audioListener_->LocalPort(); }
int CRemoteServer::SettingsPort() const { return settingsListener_->LocalPort(); }

size_t CRemoteServer::ConnectionCount(CRemoteSession::Kind kind) const {
    return static_cast<size_t>(
        std::count_if(Connections().begin(), Connections().end(), [&](const auto& s) { return s->GetKind() == kind; }));
}

int CRemoteServer::CoderCount() const {
    int n = 0;
    for (const auto& s : Connections())
        if (s->GetKind() == CRemoteSession::Kind::Video) n += static_cast<const CRemoteVideoSession&>(*s).CoderCount();
    return n;
}

std::shared_ptr<CRemoteSession> CRemoteServer::MakeSession(CRemoteSession::Kind kind) {
    switch (kind) {
        case CRemoteSession::Kind::Video: return std::make_shared<CRemoteVideoSession>(*this, nextConnectionId_++);
        case CRemoteSession::Kind::Audio: return std::make_shared<CRemoteAudioSession>(*this);
        case CRemoteSession::Kind::Settings: return std::make_shared<CRemoteSettingSession>(*this);
    }
    return nullptr;
}

CRemoteServer::Verdict CRemoteServer::Admit(const CRemoteSession& newcomer) {
    using connection_limits::Held;
    const CRemoteSession::Kind kind = newcomer.GetKind();
    std::vector<Held> all;
    std::vector<Held> audio;
    for (const auto& s : Connections()) {
        all.push_back({s.get(), s->PeerAddress(), static_cast<int>(s->GetKind()), s->LoggedIn(), s->Accepted()});
        if (s->GetKind() == CRemoteSession::Kind::Audio) audio.push_back(all.back());
    }
    const std::string& address = newcomer.PeerAddress();
    const connection_limits::Verdict verdict = connection_limits::Admit(
        all, address, static_cast<int>(kind), {options_.maxSessions, options_.maxSessionsPerPeer});
    connection_limits::Verdict audioVerdict{true, nullptr};
    if (kind == CRemoteSession::Kind::Audio)
        // Sound has no login of its own: the address's viewer vouches for it. One address's
        // listeners must not keep the few sound slots from the viewers of another.
        audioVerdict = connection_limits::Admit(audio, address, static_cast<int>(kind),
                                                {options_.maxAudioSessions, options_.maxSessionsPerPeer, true},
                                                newcomer.LoggedIn());
    if (!verdict.admit || !audioVerdict.admit) return {};
    const auto session = [](const void* id) { return static_cast<CRemoteSession*>(const_cast<void*>(id)); };
    // Room on the audio port may take another session than room in all.
    if (audioVerdict.evict && audioVerdict.evict != verdict.evict) Remove(session(audioVerdict.evict));
    return {true, session(verdict.evict)};
}

void CRemoteServer::Admitted(CRemoteSession& session) {
    session.Admitted();
    if (session.GetKind() != CRemoteSession::Kind::Video) return;
    if (!static_cast<CRemoteVideoSession&>(session).Serve(*this, connectionThreads_)) Remove(&session);
}

bool CRemoteServer::Expired(const CRemoteSession& session, plat::Tick now) const {
    return session.IsIdle(now, options_.idleMs);
}

void CRemoteServer::Sweep(plat::Tick now) {
    LogLeftOutLines();
    ConnectionListener::Sweep(now);
}

bool CRemoteServer::ProcessPendingSettings() {
    bool applied = false;
    if (settings_) pending_.ApplyOne(*settings_, &applied);
    return applied;
}

bool CRemoteServer::AdmitLogin(const std::string& peer, const std::string& name,
                               const std::function<LoginCheck()>& check) {
    const plat::Tick now = plat::TickCount();
    LoginCheck result = LoginCheck::UnknownName;
    bool blocked = false;
    {
        // The block check, the password check and the count are one step: parallel
        // connections of one address that each passed the block check before any counted
        // their failure got a password more checked than the throttle allows. The check
        // reads the user list under its own lock, which never waits for this one.
        std::lock_guard<std::mutex> hold(throttleLock_);
        if (throttle_.IsBlocked(peer, name, now)) return false;
        result = check();
        if (result == LoginCheck::Accepted) throttle_.RecordSuccess(peer, name);
        if (result == LoginCheck::WrongPassword) blocked = throttle_.RecordFailure(peer, name, now);
    }
    switch (result) {
        case LoginCheck::Accepted:
            return true;
        case LoginCheck::UnknownName:
            LogBeforeLogin(peer, "Remote login refused - Name :(unknown), IP Address: " + peer);
            return false;
        case LoginCheck::NoRight:
            // Not a guess, so the throttle never slows it: an account holder, or anyone as
            // the guest, could have it logged without end.
            LogLimited(Repeated::Refused, peer, RefusalLine(name, peer));
            return false;
        case LoginCheck::WrongPassword:
            break;
    }
    Log(kRemoteLog, RefusalLine(name, peer));
    if (blocked)
        Log(kRemoteLog, "Remote logins refused for a while - Name :" + LogText(name) + ", IP Address: " + peer);
    return false;
}

void CRemoteServer::LogLimited(Repeated kind, const std::string& peer, std::string line) {
    bool write = false;
    {
        std::lock_guard<std::mutex> hold(logLimitLock_);
        write = logLimits_[static_cast<size_t>(kind)].Allow(peer, plat::TickCount());
    }
    if (write) Log(kRemoteLog, std::move(line));
}

void CRemoteServer::LogLeftOutLines() {
    static constexpr const char* kWhat[] = {"Remote requests without a login", "Remote logins refused for a right or a share",
                                            "Remote guest logins"};
    static_assert(std::size(kWhat) == static_cast<size_t>(Repeated::kCount));
    std::vector<std::pair<std::string, int>> leftOut[std::size(kWhat)];
    {
        std::lock_guard<std::mutex> hold(logLimitLock_);
        for (size_t i = 0; i < std::size(kWhat); ++i) leftOut[i] = logLimits_[i].TakeLeftOut(plat::TickCount());
    }
    for (size_t i = 0; i < std::size(kWhat); ++i)
        for (const auto& [peer, count] : leftOut[i])
            Log(kRemoteLog, std::string(kWhat[i]) + " - IP Address: " + peer + ", " + std::to_string(count) +
                                " more lines left out");
}

std::string CRemoteServer::RefusalLine(const std::string& name, const std::string& peer) {
    return "Remote login refused - Name :" + LogText(name) + ", IP Address: " + peer;
}

std::string CRemoteServer::LogText(const std::string& text) { return plat::ReplaceControlBytes(text, '?'); }

bool CRemoteServer::AdmitViewer(const std::string& peer, const std::string& name, const std::string& password) {
    return AdmitLogin(peer, name, [&] { return source_->CheckView(name, password); });
}

bool CRemoteServer::ViewerLoggedIn(const std::string& peer, const std::string& name, std::string* account) {
    const bool guest = source_->IsGuest(name);
    // The guest's name in any case is one account; no name from the wire holds a NUL.
    *account = guest ? std::string(1, '\0') : name;
    if (!accounts_.AddWithin(*account, options_.maxSessionsPerAccount)) {
        LogLimited(Repeated::Refused, peer, RefusalLine(name, peer) + ", the account holds its share of the connections");
        return false;
    }
    std::string line = "Remote connection - Name :" + LogText(name) + ", IP Address: " + peer;
    // The guest takes any password, so anyone can log in as the guest on new connections.
    if (guest) LogLimited(Repeated::GuestLogin, peer, std::move(line));
    else Log(kRemoteLog, std::move(line));
    peers_.Add(peer);
    return true;
}

void CRemoteServer::ViewerGone(const std::string& peer, const std::string& account) {
    peers_.Remove(peer);
    accounts_.Remove(account);
}

void CRemoteServer::ConnectionEnded(uint64_t id) {
    // The session is looked up on the UI thread, so it is never destroyed elsewhere.
    poster_.Post([this, id] {
        for (const auto& s : Connections())
            if (s->GetKind() == CRemoteSession::Kind::Video && static_cast<CRemoteVideoSession&>(*s).Id() == id) {
                RemoveSession(s.get());
                return;
            }
    });
}

void CRemoteServer::Log(const char* file, std::string line) {
    pool_.Submit([file, line = std::move(line)] { AppendLogLine(file, line.c_str()); });
}
