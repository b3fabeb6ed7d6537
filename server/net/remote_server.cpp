#include "server/net/remote_server.h"

#include <algorithm>
#include <cstdio>

#include "lib/persistence/log_writer.h"
#include "platform/base/ports.h"
#include "server/net/remote_video_session.h"
#include "server/net/video_reply_coder.h"

namespace {
constexpr uint32_t kIdleTimer = 1;
}

CRemoteServer::CRemoteServer(const RemoteServerOptions& options)
    : options_(options),
      throttle_(options.throttle),
      timers_([this](uint32_t) { CloseIdleSessions(); }),
      pool_(options.codingThreads) {}

CRemoteServer::~CRemoteServer() {
    // Replies still being coded are dropped on their way back.
    poster_.Close();
    timers_.KillAll();
    Close();
    sessions_.clear();
    peers_.Clear();
}

bool CRemoteServer::Start(const CRemoteVideoSource* source) {
    if (started_) return true;
    source_ = source;
    if (!sessions_.empty()) return true;
    // The coding threads live only while the server does, so a server switched off holds none.
    pool_.Start();
    const int port = options_.videoPort >= 0 ? options_.videoPort : plat::PortNumber(kVideoPort);
    if (!Listen(port, kBacklog)) {
        const std::string line = "Remote video server: cannot listen on TCP port " + std::to_string(port) + ": " +
                                 LastError() +
                                 " (another program holds the port, or ports below 1024 need permission;"
                                 " KOVA_PORT_OFFSET moves the ports)";
        std::fprintf(stderr, "%s\n", line.c_str());
        Log(kControlLog, line);
        // Whatever was opened before the failure is closed again: all or nothing. Stopping
        // the threads writes the line first.
        Close();
        pool_.Stop();
        return false;
    }
    timers_.SetTimer(kIdleTimer, options_.idleCheckMs);
    started_ = true;
    return true;
}

void CRemoteServer::Stop() {
    if (!started_ && sessions_.empty()) return;
    Close();
    timers_.KillAll();
    // Each session's end closes its socket, so the viewer sees the end of the stream.
    std::list<std::shared_ptr<CRemoteVideoSession>> ending;
    ending.swap(sessions_);
    ending.clear();
    // Replies being coded finish and are dropped on their way back; log lines still queued
    // are written.
    pool_.Stop();
    started_ = false;
}

int CRemoteServer::SessionsFrom(const std::string& address) const {
    return static_cast<int>(std::count_if(sessions_.begin(), sessions_.end(),
                                          [&](const auto& s) { return s->PeerAddress() == address; }));
}

int CRemoteServer::CoderCount() const {
    int n = 0;
    for (const auto& s : sessions_) n += s->CoderCount();
    return n;
}

void CRemoteServer::OnAccept() {
    auto session = std::make_shared<CRemoteVideoSession>(*this);
    if (!Accept(*session)) return;
    // Over a limit the connection is taken and closed at once, so the viewer sees the end
    // instead of waiting in the backlog.
    if (static_cast<int>(sessions_.size()) >= options_.maxSessions ||
        SessionsFrom(session->PeerAddress()) >= options_.maxSessionsPerPeer)
        return;
    sessions_.push_back(std::move(session));
}

void CRemoteServer::RemoveSession(CRemoteVideoSession* session) {
    auto it = std::find_if(sessions_.begin(), sessions_.end(), [session](const auto& s) { return s.get() == session; });
    if (it == sessions_.end()) return;
    const std::shared_ptr<CRemoteVideoSession> ending = std::move(*it);
    sessions_.erase(it);
    ending->Close();
}

void CRemoteServer::CodeReply(std::weak_ptr<CRemoteVideoSession> session, std::shared_ptr<CVideoReplyCoder> coder,
                              int index) {
    const CRemoteVideoSource* source = source_;
    const int tick = static_cast<int>(plat::TickCount());
    plat::UiPoster poster = poster_;
    pool_.Submit([source, session = std::move(session), coder = std::move(coder), index, tick, poster] {
        const size_t size = coder->CodeReply(*source, index, tick);
        poster.Post([session, size] {
            if (const std::shared_ptr<CRemoteVideoSession> s = session.lock()) s->OnReplyCoded(size);
        });
    });
}

void CRemoteServer::Log(const char* file, std::string line) {
    pool_.Submit([file, line = std::move(line)] { AppendLogLine(file, line.c_str()); });
}

void CRemoteServer::CloseIdleSessions() {
    const plat::Tick now = plat::TickCount();
    std::vector<CRemoteVideoSession*> idle;
    for (const auto& s : sessions_)
        if (s->IsIdle(now, options_.idleMs)) idle.push_back(s.get());
    for (CRemoteVideoSession* s : idle) RemoveSession(s);
}
