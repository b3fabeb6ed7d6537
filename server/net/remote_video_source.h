#pragma once
// What the video server reads of the core: the logins of the user list, the channels of the
// channel set and the per-channel web-view flags. Everything here runs on the threads that
// serve the video connections (and on the modem link's); the user list and the cameras
// lock what they share, and the web-view flags are atomic.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/base/systime.h"
#include "server/net/login_throttle.h"
#include "server/net/shared_pictures.h"
#include "server/net/web_view_flags.h"

class CChannelBank;
class CUserList;

class CRemoteVideoSource {
public:
    static constexpr int kChannels = 18;

    CRemoteVideoSource(const CChannelBank& bank, const CUserList& users, const CWebViewFlags& webCamera);

    // True when `name` logs in as the guest (no account of that name, the guest login on).
    bool IsGuest(const std::string& name) const;
    // A login that may watch: the password matches and the account has the view right.
    bool MayView(const std::string& name, const std::string& password) const;
    // The same check, saying why a login is refused.
    LoginCheck CheckView(const std::string& name, const std::string& password) const;
    // True when a request for `index` gets a frame: the index is 17 (playback) or a capture
    // channel, its slot is enabled and its web-view flag is on.
    bool IsServed(int index) const;
    // The channel set's slot of a served index: 17 names the playback slot.
    int SlotOf(int index) const;

    std::string ChannelName(int index) const;
    bool IsAlarmActive(int index, int tick) const;
    // The playback channel's current picture (230,400 bytes), shared as its camera stored it,
    // and the recorded frame's time, read together under the playback lock; null when there
    // is no playback camera. Coding threads.
    std::shared_ptr<const uint8_t> PlaybackPicture(plat::SYSTEMTIME* time) const;
    // The current picture of capture channel `index` (0-15) with its brightness, shared by
    // every viewer of that camera, and the time it shows (now); null when there is no such
    // camera. Coding threads.
    std::shared_ptr<const CSharedPictures::Picture> SharedPicture(int index, plat::SYSTEMTIME* time) const;

private:
    const CChannelBank& bank_;
    const CUserList& users_;
    const CWebViewFlags& webCamera_;
    mutable CSharedPictures pictures_;
};
