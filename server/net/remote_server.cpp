#include "server/net/remote_server.h"

#include <algorithm>
#include <cstdio>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "platform/base/text.h"
#include "server/net/remote_audio_session.h"
#include "server/net/remote_setting_session.h"
#include "server/net/remote_video_session.h"
#include "server/net/reply_wire.h"
#include "server/net/video_reply_coder.h"

namespace {
constexpr uint32_t kIdleTimer = 1;
}

// The TCP 914 and 913 listeners: each hands its connections to the server.
class CRemoteServer::Listener : public CRemoteSocket {
public:
    Listener(CRemoteServer& server, CRemoteSession::Kind kind) : server_(server), kind_(kind) {}

protected:
    void OnAccept() override { server_.AcceptSession(kind_, *this); }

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
      timers_([this](uint32_t) { CloseIdleSessions(); }),
      pool_(options.codingThreads) {}

CRemoteServer::~CRemoteServer() {
    // Replies still being coded are dropped on their way back.
    poster_.Close();
    timers_.KillAll();
    CloseListeners();
    sessions_.clear();
    peers_.Clear();
}

bool CRemoteServer::ListenOn(plat::AsyncSocket& socket, int option, int wellKnown, const char* what) {
    const std::string why = ListenOrExplain(socket, option, wellKnown, what, kBacklog);
    if (why.empty()) return true;
    Log(kControlLog, why);
    return false;
}

bool CRemoteServer::Start(const CRemoteVideoSource* source, CRemoteSettingsSource* settings) {
    if (started_) return true;
    source_ = source;
    settings_ = settings;
    if (!sessions_.empty()) return true;
    // The coding threads live only while the server does, so a server switched off holds none.
    pool_.Start();
    bool ok = ListenOn(*this, options_.videoPort, kVideoPort, "Remote video server");
    if (ok && settings_) {
        ok = ListenOn(*audioListener_, options_.audioPort, kAudioPort, "Remote audio server") &&
             ListenOn(*settingsListener_, options_.settingsPort, kSettingsPort, "Remote settings server");
    }
    if (!ok) {
        // Whatever was opened before the failure is closed again: all or nothing. Stopping
        // the threads writes the line first.
        CloseListeners();
        pool_.Stop();
        return false;
    }
    timers_.SetTimer(kIdleTimer, options_.idleCheckMs);
    started_ = true;
    return true;
}

void CRemoteServer::CloseListeners() {
    Close();
    audioListener_->Close();
    settingsListener_->Close();
}

void CRemoteServer::Stop() {
    if (!started_ && sessions_.empty()) return;
    CloseListeners();
    timers_.KillAll();
    // Each session's end closes its socket, so the peer sees the end of the stream.
    std::list<std::shared_ptr<CRemoteSession>> ending;
    ending.swap(sessions_);
    ending.clear();
    // Replies being coded finish and are dropped on their way back; log lines still queued
    // are written.
    pool_.Stop();
    started_ = false;
}

int CRemoteServer::AudioPort() const { return audioListener_->LocalPort(); }
int CRemoteServer::SettingsPort() const { return settingsListener_->LocalPort(); }

size_t CRemoteServer::ConnectionCount(CRemoteSession::Kind kind) const {
    return static_cast<size_t>(
        std::count_if(sessions_.begin(), sessions_.end(), [&](const auto& s) { return s->GetKind() == kind; }));
}

int CRemoteServer::SessionsFrom(const std::string& address, CRemoteSession::Kind kind) const {
    return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(), [&](const auto& s) {
        return s->GetKind() == kind && s->PeerAddress() == address;
    }));
}

int CRemoteServer::CoderCount() const {
    int n = 0;
    for (const auto& s : sessions_)
        if (s->GetKind() == CRemoteSession::Kind::Video) n += static_cast<const CRemoteVideoSession&>(*s).CoderCount();
    return n;
}

void CRemoteServer::OnAccept() { AcceptSession(CRemoteSession::Kind::Video, *this); }

void CRemoteServer::AcceptSession(CRemoteSession::Kind kind, plat::AsyncSocket& listener) {
    std::shared_ptr<CRemoteSession> session;
    switch (kind) {
        case CRemoteSession::Kind::Video: session = std::make_shared<CRemoteVideoSession>(*this); break;
        case CRemoteSession::Kind::Audio: session = std::make_shared<CRemoteAudioSession>(*this); break;
        case CRemoteSession::Kind::Settings: session = std::make_shared<CRemoteSettingSession>(*this); break;
    }
    if (!listener.Accept(*session)) return;
    // Over a limit the connection is taken and closed at once, so the peer sees the end
    // instead of waiting in the backlog.
    if (static_cast<int>(sessions_.size()) >= options_.maxSessions ||
        SessionsFrom(session->PeerAddress(), kind) >= options_.maxSessionsPerPeer ||
        (kind == CRemoteSession::Kind::Audio &&
         static_cast<int>(ConnectionCount(kind)) >= options_.maxAudioSessions))
        return;
    sessions_.push_back(std::move(session));
}

void CRemoteServer::RemoveSession(CRemoteSession* session) {
    auto it = std::find_if(sessions_.begin(), sessions_.end(), [session](const auto& s) { return s.get() == session; });
    if (it == sessions_.end()) return;
    const std::shared_ptr<CRemoteSession> ending = std::move(*it);
    sessions_.erase(it);
    ending->Close();
}

void CRemoteServer::ProcessPendingSettings() {
    if (settings_) pending_.ApplyOne(*settings_);
}

bool CRemoteServer::AdmitLogin(const std::string& peer, const std::string& name, const std::function<bool()>& check) {
    const plat::Tick now = plat::TickCount();
    if (throttle_.IsBlocked(peer, now)) return false;
    if (check()) {
        throttle_.RecordSuccess(peer);
        return true;
    }
    Log(kRemoteLog, "Remote login refused - Name :" + LogText(name) + ", IP Address: " + peer);
    if (throttle_.RecordFailure(peer, now)) Log(kRemoteLog, "Remote logins refused for a while - IP Address: " + peer);
    return false;
}

std::string CRemoteServer::LogText(const std::string& text) { return plat::ReplaceControlBytes(text, '?'); }

void CRemoteServer::CodeReply(std::weak_ptr<CRemoteVideoSession> session, std::shared_ptr<CVideoReplyCoder> coder,
                              std::shared_ptr<CReplyWire> wire, int index) {
    const CRemoteVideoSource* source = source_;
    const int tick = static_cast<int>(plat::TickCount());
    plat::UiPoster poster = poster_;
    pool_.Submit([source, session = std::move(session), coder = std::move(coder), wire = std::move(wire), index,
                  tick, poster] {
        const size_t size = coder->CodeReply(*source, index, tick);
        const CReplyWire::Delivery d = wire->Deliver(coder->Reply(), size);
        if (!d.callLoop) return;
        // The session is looked up on the UI thread, so it is never destroyed here.
        poster.Post([session, size, d] {
            if (const std::shared_ptr<CRemoteVideoSession> s = session.lock()) s->OnReplyDelivered(size, d.sent, d.failed);
        });
    });
}

void CRemoteServer::Log(const char* file, std::string line) {
    pool_.Submit([file, line = std::move(line)] { AppendLogLine(file, line.c_str()); });
}

void CRemoteServer::CloseIdleSessions() {
    const plat::Tick now = plat::TickCount();
    std::vector<CRemoteSession*> idle;
    for (const auto& s : sessions_)
        if (s->IsIdle(now, options_.idleMs)) idle.push_back(s.get());
    for (CRemoteSession* s : idle) RemoveSession(s);
}
