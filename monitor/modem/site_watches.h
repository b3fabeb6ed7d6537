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
};

class SettingsReplyWatch {
public:
    virtual ~SettingsReplyWatch() = default;
    // Called on each tick of the wait: a source that is not driven otherwise works here.
    virtual void PollForReply() {}
    virtual bool HasSettingsReply() const = 0;
};

}  // namespace monitor
