#pragma once
// The remote video messages of TCP 912 over byte buffers: the 264-byte request a viewer
// sends, gathered from however many reads it arrives in, and the reply of a 260-byte head,
// N coded bytes and 3 trailing bytes. Integers are little-endian 32-bit; texts are NUL-ended
// inside their fixed width. No socket here.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/codec/frame_codec_header.h"
#include "platform/base/systime.h"

namespace video_protocol {

inline constexpr size_t kRequestBytes = 264;
inline constexpr size_t kNameOffset = 8;
inline constexpr size_t kPasswordOffset = 40;
inline constexpr size_t kTextField = 32;
inline constexpr size_t kChannelOffset = 252;

inline constexpr size_t kHeadBytes = 260;
inline constexpr size_t kTrailBytes = 3;
inline constexpr size_t kReplyBufferBytes = 230432;
// The most coded bytes a reply can carry: 263 + N never exceeds the reply buffer.
inline constexpr size_t kMaxCodedBytes = kReplyBufferBytes - kHeadBytes - kTrailBytes;
inline constexpr size_t kNoFrameReplyBytes = kHeadBytes + kTrailBytes;

inline constexpr size_t kReplyImageFlag = 0;
inline constexpr size_t kReplyAlarmFlag = 4;
inline constexpr size_t kReplyName = 8;
inline constexpr size_t kReplyNameField = 64;
inline constexpr size_t kReplyNameChars = 30;
inline constexpr size_t kReplyTime = 72;
inline constexpr size_t kReplyHeader = 88;
inline constexpr size_t kReplyChannel = 252;
inline constexpr size_t kReplyLength = 256;

inline constexpr int kPlaybackRequest = 17;
inline constexpr int kRefused = -1;

struct VideoRequest {
    std::string name;      // at most 31 bytes, up to the first NUL
    std::string password;  // at most 31 bytes, up to the first NUL
    int32_t channel = 0;
};

// Reads the fields the server uses from one whole request.
VideoRequest ParseRequest(const uint8_t* bytes);

// Gathers one request from the reads of a connection. The owner reads at most Wanted()
// bytes each time, so requests that arrive back to back, cut wherever the network cut them,
// are taken one after another and no byte of one is lost.
class RequestGatherer {
public:
    enum class State { NeedMore, Complete };

    // Bytes the next read may take (never past the end of this request).
    size_t Wanted() const { return complete_ ? kRequestBytes : kRequestBytes - have_; }
    // Takes the bytes of one read (at most Wanted(); more are not taken). Complete:
    // Request() holds the request, and the next Add starts another.
    State Add(const uint8_t* data, size_t size);
    VideoRequest Request() const { return ParseRequest(bytes_); }
    size_t Gathered() const { return have_; }

private:
    uint8_t bytes_[kRequestBytes] = {};
    size_t have_ = 0;
    bool complete_ = false;
};

struct ReplyHead {
    int32_t imageFlag = 0;
    int32_t alarmFlag = 0;
    std::string name;
    plat::SYSTEMTIME time{};
    FrameCodecHeader header{};
    int32_t channel = 0;
    int32_t length = 0;
};

// Writes the 260-byte head and the 3 zero trailing bytes after `head.length` coded bytes
// into `buffer` (capacity `capacity`); the name is cut to 30 bytes at a character boundary. Returns the whole
// reply's size (263 + N), or 0 when N is negative or the reply does not fit.
size_t WriteReply(uint8_t* buffer, size_t capacity, const ReplyHead& head);
// The 263-byte reply without a frame for `channel` (kRefused for a refused login).
size_t WriteNoFrameReply(uint8_t* buffer, size_t capacity, int32_t channel);
// Reads a reply's head back (for clients and tests). False when fewer than 260 bytes.
bool ReadReplyHead(const uint8_t* buffer, size_t size, ReplyHead* head);

// Builds a request, as a viewer does (for clients and tests); texts are cut to 31 bytes
// at a character boundary.
void WriteRequest(uint8_t* out, const std::string& name, const std::string& password, int32_t channel);

}  // namespace video_protocol
