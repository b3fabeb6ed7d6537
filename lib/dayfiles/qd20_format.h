#pragma once
// On-disk layouts of the recording day files: the current "QD20" data file, the old "QD10"
// data file (read only) and the index file. All integers are little-endian; the records are
// read and written in place, so the build must be little-endian too.
#include <bit>
#include <cstddef>
#include <cstdint>

#include "platform/base/systime.h"
#include "lib/codec/frame_codec_header.h"

static_assert(std::endian::native == std::endian::little,
              "day file records are read and written in place");

namespace dayfile {

// Magic: four letters and a NUL.
inline constexpr size_t kMagicSize = 5;
inline constexpr char kQd20Magic[kMagicSize + 1] = "QD20";
inline constexpr char kQd10Magic[kMagicSize + 1] = "QD10";

// QD20 head: magic, then the uint32 record count; records follow at offset 9.
inline constexpr uint64_t kQd20CountOffset = 5;
inline constexpr uint64_t kQd20HeadSize = 9;
// QD10 head: magic, one unused byte, then the uint32 record count.
inline constexpr uint64_t kQd10CountOffset = 6;

// Bytes of one index entry (uint64 offset of a record's header).
inline constexpr uint64_t kIndexEntrySize = 8;

// No record's data may be larger than one raw picture (kFrameBytes, 230,400 bytes): every
// reader and writer holds a record's data in a buffer of that size.
inline constexpr int kMaxRecordData = kFrameBytes;

// Extensions of the data and index file.
inline constexpr char kDataExtension[] = ".QDR";
inline constexpr char kIndexExtension[] = ".IDX";

}  // namespace dayfile

#pragma pack(push, 1)
// Header of one QD20 record; the record's JPEG bytes follow it.
struct Qd20FrameHeader {
    uint8_t framesSinceKey;           // 0 for a key frame; record n with value b has key n - b
    uint8_t blockMap[kBlockMapBytes];  // changed 8x8 blocks; all 0xFF for a key frame
    uint8_t reserved1;
    int32_t codedHeight;              // 240 key; 8 x changed blocks; 0 nothing changed
    int32_t quality;                  // JPEG quality the data was compressed with
    int32_t jpegBytes;                // bytes that follow the header
    plat::SYSTEMTIME time;            // local time the frame was coded
    uint32_t reserved2;
    uint64_t nextOffset;              // absolute offset of the next record
};

// Header of one QD10 record; one whole JPEG picture follows it.
struct Qd10FrameHeader {
    int32_t width;
    int32_t height;
    int32_t quality;
    int32_t dataBytes;
    plat::SYSTEMTIME time;
    uint64_t nextOffset;
};
#pragma pack(pop)

static_assert(sizeof(Qd20FrameHeader) == 192);
static_assert(offsetof(Qd20FrameHeader, blockMap) == 1);
static_assert(offsetof(Qd20FrameHeader, codedHeight) == 152);
static_assert(offsetof(Qd20FrameHeader, quality) == 156);
static_assert(offsetof(Qd20FrameHeader, jpegBytes) == 160);
static_assert(offsetof(Qd20FrameHeader, time) == 164);
static_assert(offsetof(Qd20FrameHeader, nextOffset) == 184);
static_assert(sizeof(Qd10FrameHeader) == 40);
static_assert(offsetof(Qd10FrameHeader, time) == 16);
static_assert(offsetof(Qd10FrameHeader, nextOffset) == 32);

namespace dayfile {

// The record is a real key frame: frames-since-key 0 and every block present.
inline bool IsKeyRecord(const Qd20FrameHeader& h) {
    if (h.framesSinceKey != 0) return false;
    for (uint8_t byte : h.blockMap)
        if (byte != 0xFF) return false;
    return true;
}

}  // namespace dayfile
