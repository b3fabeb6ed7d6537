/*
 * Connects the settings protocol to the user list and the channel bank, and queues accepted set
 * requests. Logins and slot checks read the user list and the bank. WriteGetReply places a
 * camera's saved blob followed by the voice device list, then hands the buffer to WriteReply.
 * CheckSet and Apply test a blob against the camera names: once on arrival, and again when the
 * queued request is applied. CPendingSettings holds whole requests under a mutex, and ApplyOne
 * takes out the oldest before applying it outside the lock.
 */
#include "server/net/remote_settings_source.h"

#include "lib/models/user_list.h"
#include "lib/persistence/blob.h"
#include "lib/persistence/log_writer.h"
#include "platform/base/little_endian.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"
#include "lib/protocol/settings_protocol.h"
#include "server/net/remote_settings_check.h"

using namespace settings_protocol;

CRemoteSettingsSource::CRemoteSettingsSource(CChannelBank& bank, const CUserList& users)
    : bank_(bank), users_(users) {}

bool CRemoteSettingsSource::MaySetup(const std::string& name, const std::string& password) const {
    return users_.CheckLogin(name, password) != 0 && users_.CanSetup(name) != 0;
}

LoginCheck CRemoteSettingsSource::CheckSetup(const std::string& name, const std::string& password) const {
    return CheckAccountLogin(users_, name, password, users_.CanSetup(name) != 0);
}

bool CRemoteSettingsSource::CanView(const std::string& name) const { return users_.CanView(name) != 0; }

bool CRemoteSettingsSource::IsSlotEnabled(int slot) const {
    // Out-of-range slots such as -1 or 18 are refused before the bank is asked.
    if (slot < 0 || slot >= kSlots) return false;
    const CCamera* camera = bank_.GetCamera(slot);
    return camera && camera->IsEnabled();
}

size_t CRemoteSettingsSource::WriteGetReply(int slot, uint8_t* buffer, size_t capacity) const {
    CCamera* camera = bank_.GetCamera(slot);
    if (!camera || capacity < kGetRequestBytes) return 0;
    // Reserving kGetRequestBytes leaves room for the head before the blob and the trailing bytes
    // after it; the blob and the device list share what remains.
    const size_t room = capacity - kGetRequestBytes;
    const int saved = camera->Save(buffer + kHeadBytes, room);
    if (saved <= 0) return 0;
    // The device list follows the blob directly, in the room the blob left.
    BlobWriter out(buffer + kHeadBytes + saved, room - static_cast<size_t>(saved));
    const std::vector<std::string> devices = voiceDevices_ ? voiceDevices_() : std::vector<std::string>();
    out.WriteInt(static_cast<int>(devices.size()));
    for (const std::string& d : devices) out.WriteString(d);
    // If the device list overflowed, no reply is made rather than a truncated one.
    if (!out.ok()) return 0;
    // The payload size handed on is the blob plus the device list: a 5000-byte blob and 40 bytes
    // of device list give 5040.
    return WriteReply(buffer, capacity, 1, slot, static_cast<size_t>(saved) + out.offset());
}

bool CRemoteSettingsSource::CheckSet(int slot, const uint8_t* blob, size_t size, std::string* reason,
                                     std::vector<uint8_t>* tidied) const {
    const CCamera* camera = slot >= 0 && slot < kSlots ? bank_.GetCamera(slot) : nullptr;
    if (!camera) {
        *reason = "no such camera";
        return false;
    }
    // The camera's current name and every other camera's name feed the name rule.
    const CameraNameRule names{camera->GetName(), OtherCameraNames(bank_, slot)};
    return CheckRemoteCameraBlob(blob, size, reason, &names, tidied);
}

bool CRemoteSettingsSource::Apply(int slot, const uint8_t* blob, size_t size) {
    CCamera* camera = slot >= 0 && slot < kSlots ? bank_.GetCamera(slot) : nullptr;
    if (!camera) return false;
    // The name once more, as the cameras are named now; the files were checked on arrival
    // (this thread does not wait on the disk).
    CameraSettingsBlob parsed;
    // Parsed again only to read the name, since a set queued earlier may have renamed a camera
    // after this one was checked.
    if (parsed.Parse(blob, size) <= 0) return false;
    const CameraBlobValues& v = parsed.Values();
    // A disabled camera's name is not checked, as in CheckRemoteCameraBlob.
    if (v.enabled != 0 && !IsAcceptableCameraName(v.name, camera->GetName(), OtherCameraNames(bank_, slot)))
        return false;
    return camera->Load(blob, size) > 0;
}

bool CPendingSettings::Push(const uint8_t* request, size_t size) {
    std::lock_guard<std::mutex> hold(lock_);
    // The bound caps the memory that waiting requests hold: a push while 32 wait is refused.
    if (queue_.size() >= kMaxPending) return false;
    queue_.emplace_back(request, request + size);
    return true;
}

bool CPendingSettings::ApplyOne(CRemoteSettingsSource& source, bool* applied) {
    if (applied) *applied = false;
    std::vector<uint8_t> request;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (queue_.empty()) return false;
        // The request is moved out under the lock, so the apply step, which loads a camera, runs
        // without holding the queue.
        request = std::move(queue_.front());
        queue_.pop_front();
    }
    // A request too short for the head and the trailing bytes is dropped, yet it still counts as
    // one taken from the queue.
    if (request.size() < kGetRequestBytes) return true;
    // The slot is read as little-endian and taken as signed, so a very large value becomes
    // negative and Apply refuses it.
    const int slot = static_cast<int32_t>(plat::LoadLe32(request.data() + kSlotOffset));
    // With a kGetRequestBytes of 263, for example, a 1263-byte request carries a 1000-byte blob.
    const size_t n = request.size() - kGetRequestBytes;
    const bool taken = source.Apply(slot, request.data() + kHeadBytes, n);
    if (applied) *applied = taken;
    if (!taken)
        AppendLogLine("Remote.log", ("Remote Setting not applied - Camera Index:" + std::to_string(slot)).c_str());
    return true;
}

size_t CPendingSettings::Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

std::map<int, size_t> CPendingSettings::BlobSizes() const {
    std::lock_guard<std::mutex> hold(lock_);
    std::map<int, size_t> sizes;
    for (const std::vector<uint8_t>& request : queue_)
        if (request.size() >= kGetRequestBytes)
            sizes[static_cast<int32_t>(plat::LoadLe32(request.data() + kSlotOffset))] = request.size() - kGetRequestBytes;
    return sizes;
}
