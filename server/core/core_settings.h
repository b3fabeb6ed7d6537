#pragma once
// The configuration file's layout ("*.zlc"): the magic, the channel set's part (display
// layout, then every camera), then the core's own fields with the announcement settings
// inside. The parse takes the bytes alone and changes nothing, so the server can check a
// whole file before it applies any of it, and the fuzz targets can feed it any bytes. No Qt.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "server/mail/ip_announce_settings.h"

class BlobReader;
class BlobWriter;

namespace core_settings {

constexpr size_t kMaxConfigBytes = 1024 * 1024;
constexpr size_t kMaxCoreString = 255;
constexpr const char* kMagic = "ZELT2INF";
constexpr int kAdminPasswordKey = 0x5A;
constexpr int kProtectedOperations = 8;
// The display layout at the head of the channel set's part: six integers.
constexpr size_t kDisplayLayoutBytes = 24;
// Camera blobs in the channel set's part: the sixteen capture cameras, the title and the
// playback channel.
constexpr int kCameraBlobs = 18;

}  // namespace core_settings

// Where each camera's blob lies in a file; empty for a camera whose blob is damaged.
using CameraBlobSpans = std::array<std::span<const uint8_t>, core_settings::kCameraBlobs>;

namespace core_settings {

}  // namespace core_settings

// The core's own fields as the file holds them, flags brought to 0 or 1 and values into the
// ranges the setup pages offer.
struct CoreFileValues {
    int adminFlag = 0;
    std::string adminPassword;  // in the clear; empty when lost
    std::string adminStored;    // the stored form, as read or to be written
    bool adminLost = false;     // the stored form could not be turned back
    std::array<int, core_settings::kProtectedOperations> protectedOps{};
    int ipAnnounce = 0;
    IpAnnounceSettings ipAnnounceSettings;  // as the service keeps them
    int publicFlag = 0;
    std::string publicAddress;
    bool publicRefused = false;  // the file's address was neither a host name nor an address: not set
    int autorun = 0, remote = 0, ptzEnable = 0, ptzSpeed = 0, ptzProtocol = 0, ptzPort = 0;
    std::array<int, 4> ptzPortProtocol{};
    int ptzSelected = 0, autoReboot = 0, perHour = 0, perDay = 0, perWeek = 0, nPerHour = 0, mixStart = 0;
};

// The parts of a whole file that parsed.
struct ConfigFileParts {
    size_t channelSetAt = 0;     // offset of the channel set's part
    size_t channelSetBytes = 0;  // its length
    size_t used = 0;             // bytes of the whole settings
    // Each camera's blob; those of `damagedCameras` are empty.
    CameraBlobSpans cameras{};
    // Cameras (slots, ascending) whose blobs cannot be parsed, in one damaged stretch: the
    // blobs after it were found past it, and a camera named here keeps the settings it has.
    std::vector<int> damagedCameras;
    CoreFileValues core;
};

// Bytes of the channel set's part, found without changing anything; 0 when it cannot be
// parsed.
size_t ChannelSetBytes(const uint8_t* data, size_t size);

// The core's fields. False when the reader ends inside them or a text is damaged or too long;
// the reader then tells which (see ParseConfigFile).
bool ParseCoreFields(BlobReader& in, CoreFileValues& v);

// The whole file, exactly `size` bytes of it. False with the refusal `reason` (a text that
// completes "Configuration file refused: ...") when it cannot be parsed. A stretch of damage
// inside the cameras' blobs costs only the cameras it lies in: when the blobs after it and the
// core's fields are found past it, ending the file (or followed by zero bytes only), the file
// parses with those cameras in `damagedCameras`.
bool ParseConfigFile(const uint8_t* data, size_t size, ConfigFileParts& out, std::string& reason);

// "camera 6", "cameras 6 and 7", "cameras 6 to 9" for the slots of one damaged stretch
// (ascending, at least one).
std::string DamagedCamerasText(const std::vector<int>& slots);

enum class CoreWrite { kWritten, kNoRoom, kAnnounceFailed };

// The core's fields after the channel set's part: `v.adminStored` is written as the stored
// form; the announcement settings are written when `v.ipAnnounce` is set (protecting their
// password may fail). Nothing is promised of `out` unless kWritten.
CoreWrite WriteCoreFields(BlobWriter& out, const CoreFileValues& v);
