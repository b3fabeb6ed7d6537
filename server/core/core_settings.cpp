#include "server/core/core_settings.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/persistence/blob.h"
#include "lib/persistence/persistent.h"
#include "platform/net/socket_address.h"
#include "platform/profile/protect.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"

using namespace core_settings;

static_assert(kCameraBlobs == CChannelBank::kCameras, "one blob per camera of the channel set");

namespace {

// Parses the blob of camera `slot` at `at`; its end, or 0 when it cannot be parsed. With
// `exact`, only a blob that this program would write again byte for byte counts: a guess at
// where a blob begins must not take the tail of another blob for one.
size_t ParseCameraBlob(const uint8_t* data, size_t size, size_t at, int slot, CameraBlobSpans& cameras,
                       bool exact = false) {
    CameraSettingsBlob blob;
    int written = -1;  // the bytes written again when they equal those read, else 0
    const int used = exact ? blob.Parse(data + at, size - at,
                                        [&](CameraMembers& members, const CameraBlobValues& values) {
                                            std::vector<uint8_t> again(size - at);
                                            const int n = CameraSettingsBlob::Write(again.data(), again.size(),
                                                                                    values, members);
                                            written = n > 0 && std::equal(again.begin(), again.begin() + n, data + at)
                                                          ? n
                                                          : 0;
                                        })
                           : blob.Parse(data + at, size - at);
    // A disabled camera's blob is its flag alone, which reads back as it is.
    if (used <= 0 || (exact && written >= 0 && written != used)) return 0;
    cameras[static_cast<size_t>(slot)] = std::span<const uint8_t>(data + at, static_cast<size_t>(used));
    return at + static_cast<size_t>(used);
}

// The blobs of cameras `first` to the last from `at`; where they end, or 0.
size_t ParseCameraBlobs(const uint8_t* data, size_t size, size_t at, int first, CameraBlobSpans& cameras,
                        int* failed) {
    for (int i = first; i < kCameraBlobs; ++i) {
        const size_t end = ParseCameraBlob(data, size, at, i, cameras);
        if (end == 0) {
            *failed = i;
            return 0;
        }
        at = end;
    }
    return at;
}

// The core's fields parse at `at` and only zero bytes (an older writer's padding) follow them.
bool CoreFieldsEndTheFile(const uint8_t* data, size_t size, size_t at, CoreFileValues& out, size_t* end) {
    BlobReader core(data + at, size - at);
    CoreFileValues v;
    if (!ParseCoreFields(core, v)) return false;
    for (size_t i = at + core.offset(); i < size; ++i)
        if (data[i] != 0) return false;
    *end = at + core.offset();
    out = std::move(v);
    return true;
}

// After the blob of camera `failed` at `from` could not be parsed: the first offset past it
// from which the blobs of the cameras after the damage (the last j of them, as many as parse
// there) and the core's fields fill the rest of the file. Every blob and the core's fields
// begin with a flag of 0 or 1, so only such offsets are tried. False when there is none.
bool FindPastDamage(const uint8_t* data, size_t size, size_t from, int failed, ConfigFileParts& out) {
    for (size_t s = from + 1; s + 4 <= size; ++s) {
        const uint8_t* at = data + s;
        if ((at[0] != 0 && at[0] != 1) || at[1] != 0 || at[2] != 0 || at[3] != 0) continue;
        std::vector<std::span<const uint8_t>> blobs;
        size_t p = s;
        for (;;) {
            size_t end = 0;
            if (CoreFieldsEndTheFile(data, size, p, out.core, &end)) {
                const int first = kCameraBlobs - static_cast<int>(blobs.size());
                for (int i = failed; i < first; ++i) out.damagedCameras.push_back(i);
                for (size_t j = 0; j < blobs.size(); ++j) out.cameras[static_cast<size_t>(first) + j] = blobs[j];
                out.used = end;
                out.channelSetBytes = p - out.channelSetAt;
                return true;
            }
            if (static_cast<int>(blobs.size()) == kCameraBlobs - 1 - failed) break;
            CameraBlobSpans one{};
            const size_t next = ParseCameraBlob(data, size, p, 0, one, blobs.empty());
            if (next == 0) break;
            blobs.push_back(one[0]);
            p = next;
        }
    }
    return false;
}

}  // namespace

size_t ChannelSetBytes(const uint8_t* data, size_t size) {
    if (size < kDisplayLayoutBytes) return 0;
    CameraBlobSpans cameras{};
    int failed = 0;
    return ParseCameraBlobs(data, size, kDisplayLayoutBytes, 0, cameras, &failed);
}

// Values outside the ranges the setup pages offer are brought into them: a file is refused
// only when it cannot be parsed.
bool ParseCoreFields(BlobReader& in, CoreFileValues& v) {
    if (!in.ReadInt(v.adminFlag)) return false;
    v.adminFlag = v.adminFlag != 0;
    if (v.adminFlag) {
        if (!in.ReadString(v.adminStored, kMaxCoreString, kAdminPasswordKey)) return false;
        std::optional<std::string> clear = plat::Unprotect(v.adminStored);
        v.adminLost = !clear.has_value();
        if (clear) v.adminPassword = *clear;
        for (int& flag : v.protectedOps) {
            if (!in.ReadInt(flag)) return false;
            flag = flag != 0;
        }
    }
    if (!in.ReadInt(v.ipAnnounce)) return false;
    v.ipAnnounce = v.ipAnnounce != 0;
    if (v.ipAnnounce && !ParseIpAnnounceSettings(in, v.ipAnnounceSettings)) return false;
    if (!in.ReadInt(v.publicFlag)) return false;
    v.publicFlag = v.publicFlag != 0;
    if (v.publicFlag && !in.ReadString(v.publicAddress, kMaxCoreString)) return false;
    // The address goes into the web page: a file copied from elsewhere or crafted may hold
    // anything, and only a host name or an address is taken.
    if (v.publicFlag && !plat::IsHostNameOrAddress(v.publicAddress)) {
        v.publicRefused = !v.publicAddress.empty();
        v.publicFlag = 0;
        v.publicAddress.clear();
    }
    in.ReadInt(v.autorun);
    in.ReadInt(v.remote);
    in.ReadInt(v.ptzEnable);
    in.ReadInt(v.ptzSpeed);
    in.ReadIntClamped(v.ptzProtocol, 0, 1);
    in.ReadIntClamped(v.ptzPort, 0, 3);
    for (int& p : v.ptzPortProtocol) in.ReadIntClamped(p, 0, 1);
    in.ReadIntClamped(v.ptzSelected, 0, 3);
    in.ReadInt(v.autoReboot);
    in.ReadInt(v.perHour);
    in.ReadInt(v.perDay);
    in.ReadInt(v.perWeek);
    in.ReadIntClamped(v.nPerHour, 1, INT32_MAX);
    in.ReadInt(v.mixStart);
    return in.ok();
}

bool ParseConfigFile(const uint8_t* data, size_t size, ConfigFileParts& out, std::string& reason) {
    if (data == nullptr || size == 0) {
        reason = "it is empty";
        return false;
    }
    if (size > kMaxConfigBytes) {
        reason = "it is larger than 1 MB";
        return false;
    }
    BlobReader in(data, size);
    std::string magic;
    if (!in.ReadString(magic, kMaxCoreString) || magic != kMagic) {
        reason = std::string("it does not begin with ") + kMagic;
        return false;
    }
    out.channelSetAt = in.offset();
    int failed = 0;
    const size_t camerasEnd = in.remaining() < kDisplayLayoutBytes
                                  ? 0
                                  : ParseCameraBlobs(data, size, out.channelSetAt + kDisplayLayoutBytes, 0,
                                                     out.cameras, &failed);
    if (camerasEnd == 0) {
        const size_t from = failed == 0 ? out.channelSetAt + kDisplayLayoutBytes
                                        : static_cast<size_t>(out.cameras[static_cast<size_t>(failed - 1)].data() +
                                                              out.cameras[static_cast<size_t>(failed - 1)].size() - data);
        if (in.remaining() >= kDisplayLayoutBytes && FindPastDamage(data, size, from, failed, out)) return true;
        out.cameras = {};
        reason = "the display layout or a camera's settings cannot be read (damaged, or the file ends inside them; " +
                 std::to_string(size) + " bytes)";
        return false;
    }
    const size_t systemBytes = camerasEnd - out.channelSetAt;
    BlobReader core(in.position() + systemBytes, in.remaining() - systemBytes);
    CoreFileValues v;
    if (!ParseCoreFields(core, v)) {
        reason = core.remaining() < 4 ? "the file ends before its settings do (" + std::to_string(size) + " bytes)"
                                      : std::string("a text of the program settings is damaged");
        return false;
    }
    out.channelSetBytes = systemBytes;
    out.used = in.offset() + systemBytes + core.offset();
    out.core = std::move(v);
    return true;
}

std::string DamagedCamerasText(const std::vector<int>& slots) {
    const std::string first = std::to_string(slots.front() + 1), last = std::to_string(slots.back() + 1);
    if (slots.size() == 1) return "camera " + first;
    return "cameras " + first + (slots.size() == 2 ? " and " : " to ") + last;
}

CoreWrite WriteCoreFields(BlobWriter& out, const CoreFileValues& v) {
    if (v.adminFlag && v.adminStored.size() > kMaxCoreString) return CoreWrite::kNoRoom;
    if (v.publicFlag && v.publicAddress.size() > kMaxCoreString) return CoreWrite::kNoRoom;
    out.WriteInt(v.adminFlag ? 1 : 0);
    if (v.adminFlag) {
        out.WriteString(v.adminStored, kAdminPasswordKey);
        for (int flag : v.protectedOps) out.WriteInt(flag ? 1 : 0);
    }
    out.WriteInt(v.ipAnnounce ? 1 : 0);
    if (v.ipAnnounce) {
        const int used = SaveIpAnnounceSettings(v.ipAnnounceSettings, out.position(), out.remaining());
        if (used == 0 || !out.Skip(static_cast<size_t>(used))) return CoreWrite::kAnnounceFailed;
    }
    out.WriteInt(v.publicFlag ? 1 : 0);
    if (v.publicFlag) out.WriteString(v.publicAddress);
    for (int value : {v.autorun, v.remote, v.ptzEnable, v.ptzSpeed, v.ptzProtocol, v.ptzPort}) out.WriteInt(value);
    for (int p : v.ptzPortProtocol) out.WriteInt(p);
    for (int value : {v.ptzSelected, v.autoReboot, v.perHour, v.perDay, v.perWeek, v.nPerHour, v.mixStart})
        out.WriteInt(value);
    return out.ok() ? CoreWrite::kWritten : CoreWrite::kNoRoom;
}
