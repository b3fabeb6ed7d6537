/*
 * Encodes and decodes the remote settings messages at fixed little-endian offsets. ParseRequest
 * checks the length, then points into the caller's bytes. The Write functions fill a caller's
 * buffer and stamp the head and zeroed trail last, once the blob size is known. BuildRequest
 * assembles a request in a fresh vector. Each text field is 32 bytes, and its last byte stays free
 * for a terminating NUL.
 */
#include "server/net/settings_protocol.h"

#include <cstring>

#include "lib/persistence/blob.h"
#include "platform/base/little_endian.h"
#include "platform/base/text.h"
#include "platform/modem/modem_devices.h"
#include "server/channels/camera.h"

namespace settings_protocol {
namespace {

std::string FixedText(const uint8_t* field) {
    const char* text = reinterpret_cast<const char*>(field);
    // strnlen stops at 31 bytes, so a field without a NUL still gives at most 31 characters and is
    // never read past.
    return std::string(text, strnlen(text, kTextField - 1));
}

void WriteHead(uint8_t* buffer, int32_t status, int32_t camera, size_t length) {
    std::memset(buffer, 0, kHeadBytes);
    plat::StoreLe32(buffer + kStatusOffset, static_cast<uint32_t>(status));
    plat::StoreLe32(buffer + kCameraOffset, static_cast<uint32_t>(camera));
    plat::StoreLe32(buffer + kLengthOffset, static_cast<uint32_t>(length));
    // The trail sits right after the blob, so length must already be the final blob size, and the
    // buffer must hold head, blob and 3 more bytes.
    std::memset(buffer + kHeadBytes + length, 0, kTrailBytes);
}

}  // namespace

bool ParseRequest(const uint8_t* bytes, size_t size, SettingsRequest* out) {
    if (size < kMinimumBytes) return false;
    const int32_t n = static_cast<int32_t>(plat::LoadLe32(bytes + kLengthOffset));
    // Subtracting from size instead of adding to N cannot overflow. For example, size 300 allows N
    // up to 37.
    if (n < 0 || static_cast<size_t>(n) > size - kMinimumBytes) return false;
    out->kind = static_cast<int32_t>(plat::LoadLe32(bytes + kKindOffset));
    out->name = FixedText(bytes + kNameOffset);
    out->password = FixedText(bytes + kPasswordOffset);
    out->camera = static_cast<int32_t>(plat::LoadLe32(bytes + kCameraOffset));
    out->blob = bytes + kHeadBytes;
    out->blobSize = static_cast<size_t>(n);
    return true;
}

size_t WriteRefusal(uint8_t* buffer, size_t capacity, int32_t camera) {
    if (capacity < kMinimumBytes) return 0;
    WriteHead(buffer, 0, camera, 0);
    return kMinimumBytes;
}

size_t WriteGetReply(uint8_t* buffer, size_t capacity, CCamera& camera, int32_t index) {
    if (capacity < kMinimumBytes) return 0;
    const size_t room = capacity - kMinimumBytes;
    const int blob = camera.Save(buffer + kHeadBytes, room);
    if (blob <= 0) return 0;
    std::vector<std::string> modems;
    EnumTapiDevices(modems, plat::kMediaVoice);
    // The modem list follows the camera blob in the space left before the trail.
    BlobWriter out(buffer + kHeadBytes + blob, room - static_cast<size_t>(blob));
    bool fits = out.WriteInt(static_cast<int>(modems.size()));
    for (const std::string& name : modems) fits = fits && out.WriteString(name);
    if (!fits) return 0;
    const size_t n = static_cast<size_t>(blob) + out.offset();
    WriteHead(buffer, 1, index, n);
    return kMinimumBytes + n;
}

std::vector<uint8_t> BuildRequest(int32_t kind, const std::string& name, const std::string& password, int32_t camera,
                                  const std::vector<uint8_t>& blob) {
    std::vector<uint8_t> r(kMinimumBytes + blob.size(), 0);
    plat::StoreLe32(r.data() + kKindOffset, static_cast<uint32_t>(kind));
    // The zero-filled vector leaves the rest of each 32-byte field as NUL, which FixedText relies
    // on to find the end.
    std::memcpy(r.data() + kNameOffset, name.data(), plat::Utf8PrefixLength(name, kTextField - 1));
    std::memcpy(r.data() + kPasswordOffset, password.data(), plat::Utf8PrefixLength(password, kTextField - 1));
    plat::StoreLe32(r.data() + kCameraOffset, static_cast<uint32_t>(camera));
    plat::StoreLe32(r.data() + kLengthOffset, static_cast<uint32_t>(blob.size()));
    if (!blob.empty()) std::memcpy(r.data() + kHeadBytes, blob.data(), blob.size());
    return r;
}

}  // namespace settings_protocol
