#pragma once
// What the monitoring client's wait dialogs watch, whether the site is reached over the LAN
// or by modem: the connection coming up or being refused, and the reply to a settings
// request. The modem link provides both; the LAN clients provide them through small adapters.
namespace monitor {

class ConnectionWatch {
public:
    virtual ~ConnectionWatch() = default;
    // The connection is up (LAN: the video client connected; modem: the call is connected).
    virtual bool IsConnected() const = 0;
    virtual bool IsLoginRefused() const = 0;
    // The attempt is over and the user was told already (LAN: a refused login, taken down
    // and reported by the clients' per-tick step): the wait ends without a word.
    virtual bool IsOver() const { return false; }
};

class SettingsReplyWatch {
public:
    virtual ~SettingsReplyWatch() = default;
    // Called on each tick of the wait: a source that is not driven otherwise works here.
    virtual void PollForReply() {}
    virtual bool HasSettingsReply() const = 0;
    // A reply came that cannot be used (or the connection ended before it was whole): no
    // reply will come, and the wait ends.
    virtual bool HasFailed() const { return false; }
};

}  // namespace monitor
