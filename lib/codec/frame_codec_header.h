#pragma once
// The 164-byte description of one coded frame. It travels in front of every frame on the
// network, and the day files keep the same fields in their record header. The struct's
// memory layout is the wire layout (little-endian), so it is read and written with memcpy.
#include <bit>
#include <cstddef>
#include <cstdint>

// Geometry shared by the block frame codec and its users: 320x240 pictures of 3-byte
// pixels, cut into 40 x 30 blocks of 8x8 pixels.
inline constexpr int kFrameWidth = 320;
inline constexpr int kFrameHeight = 240;
inline constexpr int kFramePixelBytes = 3;
inline constexpr int kFrameRowBytes = kFrameWidth * kFramePixelBytes;    // 960
inline constexpr int kFrameBytes = kFrameRowBytes * kFrameHeight;        // 230,400
inline constexpr int kBlockSize = 8;
inline constexpr int kBlocksAcross = kFrameWidth / kBlockSize;           // 40
inline constexpr int kBlocksDown = kFrameHeight / kBlockSize;            // 30
inline constexpr int kBlockCount = kBlocksAcross * kBlocksDown;          // 1200
inline constexpr int kBlockRowBytes = kBlockSize * kFramePixelBytes;     // 24
inline constexpr int kBlockBytes = kBlockRowBytes * kBlockSize;          // 192
inline constexpr int kBlockMapBytes = kBlockCount / 8;                   // 150
// A delta strip holds every block at most once: 8 pixels wide, 8 rows per block.
inline constexpr int kMaxCodedHeight = kBlockSize * kBlockCount;         // 9,600

struct FrameCodecHeader {
    int32_t keyFrame;      // 1 key frame, 0 delta frame
    int32_t dataBytes;     // JPEG bytes that follow the header (0 when no block changed)
    int32_t codedHeight;   // 240 for a key frame, 8 x changed blocks for a delta frame
    // Block i is bit (i mod 8) of byte i / 8, least significant bit first; all 0xFF for a
    // key frame.
    uint8_t blockMap[kBlockMapBytes];
    uint8_t padding[2];    // not written by the coder; readers ignore it

    bool IsBlockSet(int block) const { return (blockMap[block >> 3] >> (block & 7)) & 1; }
    void SetBlock(int block) { blockMap[block >> 3] |= static_cast<uint8_t>(1u << (block & 7)); }
    // True when every byte of the map is 0xFF (what a key frame carries).
    bool HasFullMap() const;
    // Number of blocks whose bit is set.
    int CountSetBlocks() const;
};

static_assert(std::endian::native == std::endian::little, "the header is read and written as little-endian memory");
static_assert(sizeof(FrameCodecHeader) == 164);
static_assert(offsetof(FrameCodecHeader, dataBytes) == 4);
static_assert(offsetof(FrameCodecHeader, codedHeight) == 8);
static_assert(offsetof(FrameCodecHeader, blockMap) == 12);
static_assert(offsetof(FrameCodecHeader, padding) == 162);

inline bool FrameCodecHeader::HasFullMap() const {
    for (uint8_t byte : blockMap) {
        if (byte != 0xFF) return false;
    }
    return true;
}

inline int FrameCodecHeader::CountSetBlocks() const {
    int count = 0;
    for (uint8_t byte : blockMap) count += std::popcount(byte);
    return count;
}
