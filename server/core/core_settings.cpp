#include "server/core/core_settings.h"

#include <cstdint>
#include <optional>

#include "lib/persistence/blob.h"
#include "lib/persistence/persistent.h"
#include "platform/net/socket_address.h"
#include "platform/profile/protect.h"
#include "server/channels/camera_settings_blob.h"
#include "server/channels/channel_bank.h"

using namespace core_settings;

size_t ChannelSetBytes(const uint8_t* data, size_t size) {
    if (size < kDisplayLayoutBytes) return 0;
    size_t at = kDisplayLayoutBytes;
    for (int i = 0; i < CChannelBank::kCameras; ++i) {
        CameraSettingsBlob blob;
        const int used = blob.Parse(data + at, size - at);
        if (used <= 0) return 0;
        at += static_cast<size_t>(used);
    }
    return at;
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
    if (v.ipAnnounce && !CIpAnnounceService::ParseBlob(in, v.ipAnnounceSettings)) return false;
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
    const size_t systemBytes = ChannelSetBytes(in.position(), in.remaining());
    if (systemBytes == 0) {
        reason = "the display layout or a camera's settings cannot be read (damaged, or the file ends inside them; " +
                 std::to_string(size) + " bytes)";
        return false;
    }
    BlobReader core(in.position() + systemBytes, in.remaining() - systemBytes);
    CoreFileValues v;
    if (!ParseCoreFields(core, v)) {
        reason = core.remaining() < 4 ? "the file ends before its settings do (" + std::to_string(size) + " bytes)"
                                      : std::string("a text of the program settings is damaged");
        return false;
    }
    out.channelSetAt = in.offset();
    out.channelSetBytes = systemBytes;
    out.used = in.offset() + systemBytes + core.offset();
    out.core = std::move(v);
    return true;
}

CoreWrite WriteCoreFields(BlobWriter& out, const CoreFileValues& v, CPersistent& announce) {
    if (v.adminFlag && v.adminStored.size() > kMaxCoreString) return CoreWrite::kNoRoom;
    if (v.publicFlag && v.publicAddress.size() > kMaxCoreString) return CoreWrite::kNoRoom;
    out.WriteInt(v.adminFlag ? 1 : 0);
    if (v.adminFlag) {
        out.WriteString(v.adminStored, kAdminPasswordKey);
        for (int flag : v.protectedOps) out.WriteInt(flag ? 1 : 0);
    }
    out.WriteInt(v.ipAnnounce ? 1 : 0);
    if (v.ipAnnounce) {
        const int used = announce.Save(out.position(), out.remaining());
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
