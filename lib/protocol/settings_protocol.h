#pragma once
// The remote camera settings messages of TCP 913 over byte buffers. A request is a 260-byte
// head (laid out like the video reply's), N bytes of a camera's settings blob for a set, and
// 3 trailing bytes; a reply has the same shape. Integers are little-endian 32-bit; texts are
// NUL-ended inside their fixed width. No socket here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace settings_protocol {

inline constexpr size_t kHeadBytes = 260;
inline constexpr size_t kTrailBytes = 3;
inline constexpr size_t kGetRequestBytes = kHeadBytes + kTrailBytes;  // 263
inline constexpr size_t kBufferBytes = 102400;
// The largest blob a set may carry: 263 + N never exceeds the request buffer.
inline constexpr size_t kMaxBlobBytes = kBufferBytes - kHeadBytes - kTrailBytes;

inline constexpr size_t kKindOffset = 0;
inline constexpr size_t kNameOffset = 8;
inline constexpr size_t kPasswordOffset = 40;
inline constexpr size_t kTextField = 32;
inline constexpr size_t kSlotOffset = 252;
inline constexpr size_t kLengthOffset = 256;

inline constexpr int32_t kSetKind = 1;
inline constexpr int32_t kGetKind = 0;
inline constexpr int kSlots = 18;  // 0 to 17
inline constexpr int32_t kRefused = -1;

struct SettingsHead {
    int32_t kind = kGetKind;
    std::string name;      // at most 31 bytes, up to the first NUL
    std::string password;  // at most 31 bytes, up to the first NUL
    int32_t slot = 0;
    int32_t length = 0;    // N as sent (may be negative or huge)
    bool IsSet() const { return kind == kSetKind; }
};

// Reads the head of a request (at least kHeadBytes).
SettingsHead ParseHead(const uint8_t* bytes);

// Gathers one request from the reads of a connection. The owner reads at most Wanted()
// bytes each time, so nothing past the request is ever taken from the socket. A set must
// announce 0 <= N <= kMaxBlobBytes (N 0: a set without settings, 263 bytes, so its login is
// still answered); any other N makes the request Bad as soon as the head is there, before a
// byte of the blob is waited for. A get is 263 bytes whatever its N says.
class SettingsGatherer {
public:
    enum class State { NeedMore, Complete, Bad };

    SettingsGatherer() : bytes_(kBufferBytes) {}

    // Bytes the next read may take (never past the end of this request).
    size_t Wanted() const;
    // Takes the bytes of one read (at most Wanted()).
    State Add(const uint8_t* data, size_t size);
    // Starts the next request.
    void Reset();

    size_t Gathered() const { return have_; }
    bool Started() const { return have_ > 0; }
    // After Complete: the head, and for a set its N-byte blob.
    const SettingsHead& Head() const { return head_; }
    const uint8_t* Blob() const { return bytes_.data() + kHeadBytes; }
    // After Complete: the whole request (263 + N bytes for a set).
    const uint8_t* Bytes() const { return bytes_.data(); }
    size_t Size() const { return have_; }
    // Why the request was Bad.
    const std::string& Reason() const { return reason_; }

private:
    std::vector<uint8_t> bytes_;
    size_t have_ = 0;
    size_t total_ = 0;  // known once the head is there
    bool headDone_ = false;
    bool bad_ = false;
    SettingsHead head_;
    std::string reason_;
};

// Writes a reply of `n` bytes already placed at offset kHeadBytes: status, slot, N and the
// 3 trailing bytes. Returns 263 + n, or 0 when that does not fit `capacity`.
size_t WriteReply(uint8_t* buffer, size_t capacity, int32_t status, int32_t slot, size_t n);
// The 263-byte reply without settings: status 0 and `slot` (kRefused for a refused login).
size_t WriteNoSettingsReply(uint8_t* buffer, size_t capacity, int32_t slot);

// Builds a request, as a client does (for clients and tests): head, `blob` and 3 trailing
// bytes; N is the blob's size unless `length` overrides it.
std::vector<uint8_t> BuildRequest(int32_t kind, const std::string& name, const std::string& password, int32_t slot,
                                  const std::vector<uint8_t>& blob = {}, const int32_t* length = nullptr);

}  // namespace settings_protocol
