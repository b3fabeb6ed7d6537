#include "server/net/remote_server.h"

#include <algorithm>
#include <cstdio>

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
      logLimit_(options.logIntervalMs),
      pool_(1),
      connectionThreads_(options.codingThreads) {}

CRemoteServer::~CRemoteServer() {
    // Connections that end by themselves meanwhile are not looked for any more.
    poster_.Close();
    CloseListeners();
    connectionThreads_.Stop();
    pool_.Stop();
    peers_.Clear();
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
        audioVerdict = connection_limits::Admit(audio, address, static_cast<int>(kind),
                                                {options_.maxAudioSessions, options_.maxSessionsPerPeer});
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
    {
        std::lock_guard<std::mutex> hold(throttleLock_);
        if (throttle_.IsBlocked(peer, name, now)) return false;
    }
    // Checked outside the lock: the check reads the user list, which has its own.
    const LoginCheck result = check();
    if (result == LoginCheck::Accepted) {
        std::lock_guard<std::mutex> hold(throttleLock_);
        throttle_.RecordSuccess(peer, name);
        return true;
    }
    if (result == LoginCheck::UnknownName) {
        LogBeforeLogin(peer, "Remote login refused - Name :(unknown), IP Address: " + peer);
        return false;
    }
    Log(kRemoteLog, "Remote login refused - Name :" + LogText(name) + ", IP Address: " + peer);
    if (result == LoginCheck::NoRight) return false;
    bool blocked = false;
    {
        std::lock_guard<std::mutex> hold(throttleLock_);
        blocked = throttle_.RecordFailure(peer, name, now);
    }
    if (blocked)
        Log(kRemoteLog, "Remote logins refused for a while - Name :" + LogText(name) + ", IP Address: " + peer);
    return false;
}

void CRemoteServer::LogBeforeLogin(const std::string& peer, std::string line) {
    bool write = false;
    {
        std::lock_guard<std::mutex> hold(logLimitLock_);
        write = logLimit_.Allow(peer, plat::TickCount());
    }
    if (write) Log(kRemoteLog, std::move(line));
}

void CRemoteServer::LogLeftOutLines() {
    std::vector<std::pair<std::string, int>> leftOut;
    {
        std::lock_guard<std::mutex> hold(logLimitLock_);
        leftOut = logLimit_.TakeLeftOut(plat::TickCount());
    }
    for (const auto& [peer, count] : leftOut)
        Log(kRemoteLog, "Remote requests without a login - IP Address: " + peer + ", " + std::to_string(count) +
                            " more lines left out");
}

std::string CRemoteServer::LogText(const std::string& text) { return plat::ReplaceControlBytes(text, '?'); }

bool CRemoteServer::AdmitViewer(const std::string& peer, const std::string& name, const std::string& password) {
    return AdmitLogin(peer, name, [&] { return source_->CheckView(name, password); });
}

void CRemoteServer::ViewerLoggedIn(const std::string& peer, const std::string& name) {
    Log(kRemoteLog, "Remote connection - Name :" + LogText(name) + ", IP Address: " + peer);
    peers_.Add(peer);
}

void CRemoteServer::ViewerGone(const std::string& peer) { peers_.Remove(peer); }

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
