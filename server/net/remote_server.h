#pragma once
// The remote server: the TCP 912 listener (the object itself) with its video connections,
// and, when it serves settings too, the TCP 914 audio and TCP 913 settings listeners and
// their connections. Sessions are made and destroyed on the UI thread. A video connection is
// served for its whole life by one of a few connection threads (see CVideoConnection), which
// read its requests, code its replies and send them; its session on the UI thread only
// counts it, closes it when idle and ends it. The audio and settings connections run on the
// UI thread.
//
// Limits that keep it safe on an open network (see connection_limits.h): at most 128
// connections in all, 32 of one kind from one address and 8 audio connections; when all are
// taken, a newcomer from a less busy address takes the slot of a connection of the busiest
// one that has not logged in. A connection that sends no whole request within 10 s of its
// accept (or of its previous request) before a login, or is idle for 120 s after it, or
// leaves a settings request incomplete 10 s after its first byte, is closed. Password
// guesses of every port are throttled per address and account; lines about requests that
// never logged in, refused rights and guest logins are held to one per address and minute.
// One account holds at most 96 logged-in video connections, so others always find room. The
// browser viewer opens one video connection per channel, so 32 lets two of them share an
// address behind one router.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/tick.h"
#include "platform/loop/ui_poster.h"
#include "platform/net/connection_listener.h"
#include "server/net/audio_fan_out.h"
#include "server/net/coding_pool.h"
#include "server/net/connection_threads.h"
#include "server/net/log_rate_limit.h"
#include "server/net/login_throttle.h"
#include "server/net/remote_session.h"
#include "server/net/remote_settings_source.h"
#include "server/net/remote_socket.h"
#include "server/net/video_connection.h"
#include "server/net/viewer_peers.h"

class CRemoteVideoSource;

struct RemoteServerOptions {
    // -1: the system's port shifted by KOVA_PORT_OFFSET; 0: any free port (tests).
    int videoPort = -1;
    int audioPort = -1;
    int settingsPort = -1;
    int maxSessions = 128;
    int maxSessionsPerPeer = 32;
    int maxAudioSessions = 8;
    // Logged-in video connections of one account (the guest is one), so that one account,
    // logged in from several addresses, cannot hold every slot: the rest stay for others.
    int maxSessionsPerAccount = 96;
    uint32_t idleMs = 120000;
    uint32_t idleCheckMs = 1000;
    uint32_t requestDeadlineMs = 10000;
    uint32_t logIntervalMs = 60000;
    CLoginThrottle::Limits throttle;
    // The threads that serve the video connections (read, code and send).
    int codingThreads = 3;
    // Opens the sound input for the audio listeners (default: wave-in device 0).
    CAudioFanOut::Opener audioInput;
};

class CRemoteServer : public plat::ConnectionListener<CRemoteSession>, private CVideoConnection::Host {
public:
    static constexpr int kVideoPort = 912;
    static constexpr int kSettingsPort = 913;
    static constexpr int kAudioPort = 914;
    static constexpr int kBacklog = 5;
    static constexpr const char* kRemoteLog = "Remote.log";
    static constexpr const char* kControlLog = "Control.log";

    // Call on the UI thread (a QCoreApplication exists).
    explicit CRemoteServer(const RemoteServerOptions& options = RemoteServerOptions());
    // Closes everything and waits for replies being coded.
    ~CRemoteServer() override;

    // Listens for viewers of `source` (which must outlive the server) on TCP 912, and, with
    // `settings`, for audio on TCP 914 and settings on TCP 913. True when started now or
    // before, or when connections still exist (then nothing new is opened); false when a
    // port could not be listened on, with one line in "Control.log" and on the error stream
    // (once while the port stays taken). Without TCP 912 nothing stays open and the server
    // is not started; a failed 914 or 913 leaves the other ports serving (started).
    bool Start(const CRemoteVideoSource* source, CRemoteSettingsSource* settings = nullptr);
    // Closes the listeners and every connection; their peers see the end. Queued settings
    // stay queued.
    void Stop();
    bool IsStarted() const { return started_; }
    bool HasConnections() const { return ConnectionCount() != 0; }
    using ConnectionListener::ConnectionCount;
    size_t ConnectionCount(CRemoteSession::Kind kind) const;
    // Coders the connections have made (none before a served request).
    int CoderCount() const;
    // Video connection threads running (none while stopped).
    int CodingThreadCount() const { return connectionThreads_.ThreadCount(); }
    // The ports listened on (0 when not listening).
    int VideoPort() const { return LocalPort(); }
    int AudioPort() const;
    int SettingsPort() const;
    // Addresses with a logged-in viewer, for the command and audio servers.
    const CViewerPeers& GetViewerPeers() const { return peers_; }

    // Applies the oldest queued set request to its camera (core tick thread); true when a
    // camera took it.
    bool ProcessPendingSettings();
    size_t PendingSettings() const { return pending_.Count(); }

    // Checks a login from `peer` unless guesses at that account from that address are
    // throttled: `check` decides. A refusal is logged (an unknown name as unknown, never as
    // sent, for it may be a password typed into the wrong field); a wrong password is counted
    // as a guess. True when accepted. Any thread.
    bool AdmitLogin(const std::string& peer, const std::string& name, const std::function<LoginCheck()>& check);
    // Outside text as it may stand in a log line.
    static std::string LogText(const std::string& text);

    // For the sessions (UI thread).
    const RemoteServerOptions& Options() const { return options_; }
    const CRemoteVideoSource& Source() const { return *source_; }
    CRemoteSettingsSource& Settings() { return *settings_; }
    CPendingSettings& Pending() { return pending_; }
    CAudioFanOut& Audio() { return audio_; }
    CViewerPeers& ViewerPeers() { return peers_; }
    // Appends a line to a log on the log thread, so no caller waits for the disk. Any thread.
    void Log(const char* file, std::string line);
    // "Remote.log" lines that anyone can make the server write again and again, none of them
    // a guess the throttle slows down: each kind is held to one line per address and
    // interval, the rest counted.
    enum class Repeated {
        BeforeLogin,  // a request that never logged in (an unknown name, a damaged request)
        Refused,      // a login refused that is no guess: a right it lacks, the account's share
        GuestLogin,   // a login as the guest, which takes any password
        kCount
    };
    // Any thread.
    void LogLimited(Repeated kind, const std::string& peer, std::string line);
    void LogBeforeLogin(const std::string& peer, std::string line) {
        LogLimited(Repeated::BeforeLogin, peer, std::move(line));
    }
    // Closes and deletes a session; the caller returns at once (it may be that session).
    void RemoveSession(CRemoteSession* session) { Remove(session); }

protected:
    // A video session, for TCP 912; the other ports make theirs by kind.
    std::shared_ptr<CRemoteSession> MakeConnection() override { return MakeSession(CRemoteSession::Kind::Video); }
    // The limits of all ports together, of each kind from one address, and of the audio port.
    Verdict Admit(const CRemoteSession& newcomer) override;
    // The session takes what it holds; a video session goes to a connection thread.
    void Admitted(CRemoteSession& session) override;
    bool Expired(const CRemoteSession& session, plat::Tick now) const override;
    // Writes the count of log lines left out first.
    void Sweep(plat::Tick now) override;

private:
    class Listener;
    std::shared_ptr<CRemoteSession> MakeSession(CRemoteSession::Kind kind);
    bool ListenOn(plat::AsyncSocket& socket, int option, int wellKnown, const char* what);
    void CloseListeners();
    void LogLeftOutLines();

    // What the video connections ask, on their threads.
    const CRemoteVideoSource& VideoSource() const override { return *source_; }
    bool AdmitViewer(const std::string& peer, const std::string& name, const std::string& password) override;
    bool ViewerLoggedIn(const std::string& peer, const std::string& name, std::string* account) override;
    void ViewerGone(const std::string& peer, const std::string& account) override;
    static std::string RefusalLine(const std::string& name, const std::string& peer);
    void ConnectionEnded(uint64_t id) override;

    RemoteServerOptions options_;
    const CRemoteVideoSource* source_ = nullptr;
    CRemoteSettingsSource* settings_ = nullptr;
    bool started_ = false;
    std::map<int, std::string> reportedFailures_;  // by system port: the listen failure last reported
    std::unique_ptr<Listener> audioListener_;
    std::unique_ptr<Listener> settingsListener_;
    CPendingSettings pending_;
    CAudioFanOut audio_;
    std::mutex throttleLock_;  // the connection threads and the UI thread check logins
    CLoginThrottle throttle_;
    std::mutex logLimitLock_;
    std::array<CLogRateLimit, static_cast<size_t>(Repeated::kCount)> logLimits_;
    CViewerPeers peers_;
    CViewerPeers accounts_;  // logged-in video connections by account
    plat::UiPoster poster_;
    uint64_t nextConnectionId_ = 1;
    // The log thread, and, last, the connection threads, which log: threads end before
    // anything they use goes.
    CCodingPool pool_;
    CConnectionThreads connectionThreads_;
};
