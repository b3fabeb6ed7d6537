#pragma once
// The remote settings messages over byte buffers: a request of a 260-byte head, N blob bytes
// and 3 trailing bytes (the head laid out like a video reply's), and the reply of the same
// shape. Every request is checked whole on its own before any field is used: a short one,
// or one whose N is negative or runs past what arrived, is refused. No socket here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CCamera;

namespace settings_protocol {

inline constexpr size_t kBufferBytes = 102400;
inline constexpr size_t kHeadBytes = 260;
inline constexpr size_t kTrailBytes = 3;
inline constexpr size_t kMinimumBytes = kHeadBytes + kTrailBytes;
inline constexpr size_t kKindOffset = 0;
inline constexpr size_t kStatusOffset = 0;
inline constexpr size_t kNameOffset = 8;
inline constexpr size_t kPasswordOffset = 40;
inline constexpr size_t kTextField = 32;
inline constexpr size_t kCameraOffset = 252;
inline constexpr size_t kLengthOffset = 256;
inline constexpr int kSet = 1;
inline constexpr int kRefused = -1;

struct SettingsRequest {
    int32_t kind = 0;      // 1 = set, anything else = get
    std::string name;      // at most 31 bytes, up to the first NUL
    std::string password;
    int32_t camera = 0;
    const uint8_t* blob = nullptr;  // inside the parsed bytes
    size_t blobSize = 0;
};

// Reads a whole request of `size` bytes; false when it is shorter than 263 bytes or its N is
// negative or does not fit in what arrived.
bool ParseRequest(const uint8_t* bytes, size_t size, SettingsRequest* out);

// The 263-byte reply without settings: status 0 and `camera` (kRefused for a refused login).
size_t WriteRefusal(uint8_t* buffer, size_t capacity, int32_t camera);

// The reply to a get: status 1, the camera's settings blob, then the count and names of the
// modems that can make voice calls. 0 when it does not fit `capacity`.
size_t WriteGetReply(uint8_t* buffer, size_t capacity, CCamera& camera, int32_t index);

// Builds a request, as a client does (for clients and tests).
std::vector<uint8_t> BuildRequest(int32_t kind, const std::string& name, const std::string& password, int32_t camera,
                                  const std::vector<uint8_t>& blob);

}  // namespace settings_protocol
