#pragma once
// What the settings server reads and changes of the core: the logins of the user list and
// the cameras of the channel set, and the queue of accepted set requests that the core tick
// applies one at a time. Qt-free; the queue may be used from any thread.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "server/net/login_throttle.h"

class CChannelBank;
class CUserList;

class CRemoteSettingsSource {
public:
    // Names of the voice-capable modem lines, sent after a camera's settings.
    using VoiceDevices = std::function<std::vector<std::string>()>;

    CRemoteSettingsSource(CChannelBank& bank, const CUserList& users);

    // A login that may change settings: the password matches and the account has the
    // remote-setting right (never the guest).
    bool MaySetup(const std::string& name, const std::string& password) const;
    // The same check, saying why a login is refused.
    LoginCheck CheckSetup(const std::string& name, const std::string& password) const;
    bool CanView(const std::string& name) const;
    // Slot 0 to 17 whose camera is enabled.
    bool IsSlotEnabled(int slot) const;

    // Writes the reply to a get for an enabled `slot` into `buffer`: the camera's settings
    // blob, then the count and names of the voice modem lines. The reply's size, or 0 when
    // it does not fit `capacity` (nothing usable is in the buffer then).
    size_t WriteGetReply(int slot, uint8_t* buffer, size_t capacity) const;

    // The checks of CheckRemoteCameraBlob for camera `slot` as the cameras are named now:
    // its name follows the rule of the local screens. False with the reason; else `tidied`
    // holds the blob to apply, with the screens' clamps.
    bool CheckSet(int slot, const uint8_t* blob, size_t size, std::string* reason, std::vector<uint8_t>* tidied) const;
    // Loads `blob` into camera `slot` when its name still follows the rule now (sets queued
    // together may name two cameras alike); false when not or the camera refuses the blob.
    bool Apply(int slot, const uint8_t* blob, size_t size);

    void SetVoiceDevices(VoiceDevices devices) { voiceDevices_ = std::move(devices); }

    // Whether the configuration file still fits its bound when the cameras of these slots
    // hold settings blobs of these sizes (a set and those waiting before it).
    using ConfigRoom = std::function<bool(const std::map<int, size_t>& blobSizes)>;
    void SetConfigRoom(ConfigRoom room) { configRoom_ = std::move(room); }
    // True without a room to ask.
    bool FitsConfig(const std::map<int, size_t>& blobSizes) const { return !configRoom_ || configRoom_(blobSizes); }

private:
    CChannelBank& bank_;
    const CUserList& users_;
    VoiceDevices voiceDevices_;
    ConfigRoom configRoom_;
};

// Set requests waiting for the core tick: each the whole request as received (head, blob, 3
// trailing bytes), applied in order of arrival.
class CPendingSettings {
public:
    static constexpr size_t kMaxPending = 32;

    // Queues a copy of `request` (263 + N bytes); false, queuing nothing, when full.
    bool Push(const uint8_t* request, size_t size);
    // Applies the oldest request to the camera in its slot and frees it; false when none
    // was waiting. A request whose camera refuses it is logged and dropped. `applied` (when
    // given) says whether a camera took the request.
    bool ApplyOne(CRemoteSettingsSource& source, bool* applied = nullptr);
    size_t Count() const;
    // The blob size of the last request waiting for each slot.
    std::map<int, size_t> BlobSizes() const;

private:
    mutable std::mutex lock_;
    std::deque<std::vector<uint8_t>> queue_;
};
