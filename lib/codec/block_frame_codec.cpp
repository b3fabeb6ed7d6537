#include "lib/codec/block_frame_codec.h"

#include <array>
#include <bit>
#include <cstring>

#include "lib/codec/block_luma.h"

namespace {

constexpr int kLumaBytes = CBlockFrameCodec::kPictureLumaBytes;
constexpr int kRgbColorSpace = 2;  // libjpeg's JCS_RGB

// Byte offset of each block's top-left pixel in a picture.
constexpr std::array<int, kBlockCount> MakeBlockOffsets() {
    std::array<int, kBlockCount> offsets{};
    for (int i = 0; i < kBlockCount; ++i) {
        offsets[i] = (i / kBlocksAcross) * kFrameRowBytes * kBlockSize + (i % kBlocksAcross) * kBlockRowBytes;
    }
    return offsets;
}

constexpr std::array<int, kBlockCount> kBlockOffsets = MakeBlockOffsets();

// Copies one block's 8 rows of 24 bytes from a picture into 192 contiguous strip bytes.
void BlockToStrip(const uint8_t* picture, int block, uint8_t* strip) {
    const uint8_t* row = picture + kBlockOffsets[block];
    for (int y = 0; y < kBlockSize; ++y, row += kFrameRowBytes, strip += kBlockRowBytes) {
        std::memcpy(strip, row, kBlockRowBytes);
    }
}

void StripToBlock(const uint8_t* strip, int block, uint8_t* picture) {
    uint8_t* row = picture + kBlockOffsets[block];
    for (int y = 0; y < kBlockSize; ++y, row += kFrameRowBytes, strip += kBlockRowBytes) {
        std::memcpy(row, strip, kBlockRowBytes);
    }
}

// Room for one call's strip of changed blocks, or for a decoded picture before it is known
// to be whole. Nothing in it outlives the call, so one per thread serves every coder the
// thread runs: a server with hundreds of coders keeps one strip per coding thread, warm in
// the cache, instead of 230,400 cold bytes per coder.
uint8_t* ThreadStrip() {
    thread_local const std::unique_ptr<uint8_t[]> strip(new uint8_t[kFrameBytes]());
    return strip.get();
}

}  // namespace

CBlockFrameCodec::CBlockFrameCodec() = default;

// Only encoding compares against the luma reference; a codec that only decodes (every
// reader of a day file has one) never makes it.
uint8_t* CBlockFrameCodec::LumaReference() {
    if (!m_lumaReference) m_lumaReference.reset(new uint8_t[kLumaBytes]());
    return m_lumaReference.get();
}

CBlockFrameCodec::~CBlockFrameCodec() = default;

int CBlockFrameCodec::SetQuality(int quality) {
    const int previous = m_quality;
    m_quality = quality;
    return previous;
}

int CBlockFrameCodec::SetKeyInterval(int interval) {
    const int previous = m_keyInterval;
    m_keyInterval = interval;
    // Peers expect this: the next frame is coded as frame 15 after a key frame (a delta frame
    // against the current reference), and key frames follow at the new interval.
    m_frameCounter = kDefaultKeyInterval;
    return previous;
}

void CBlockFrameCodec::Reset() {
    m_keyInterval = kDefaultKeyInterval;
    m_frameCounter = 0;
    m_framesSinceKey = 0;
    if (m_lumaReference) std::memset(m_lumaReference.get(), 0, kLumaBytes);
}

bool CBlockFrameCodec::Encode(FrameCodecHeader* header, const uint8_t* picture, uint8_t* output,
                              int outputCapacity, int* bytesProduced) {
    return EncodeFrame(header, picture, nullptr, output, outputCapacity, bytesProduced);
}

bool CBlockFrameCodec::Encode(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma,
                              uint8_t* output, int outputCapacity, int* bytesProduced) {
    return EncodeFrame(header, picture, pictureLuma, output, outputCapacity, bytesProduced);
}

void CBlockFrameCodec::ComputePictureLuma(const uint8_t* picture, uint8_t* luma) {
    BlockRowLuma rowLuma;
    for (int blockRow = 0; blockRow < kBlocksDown; ++blockRow) {
        rowLuma.Compute(picture, blockRow);
        for (int column = 0; column < kBlocksAcross; ++column)
            rowLuma.CopyBlock(column, luma + (blockRow * kBlocksAcross + column) * 64);
    }
}

bool CBlockFrameCodec::EncodeFrame(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma,
                                   uint8_t* output, int outputCapacity, int* bytesProduced) {
    header->padding[0] = header->padding[1] = 0;
    if (CountFrame()) return EncodeKeyFrame(header, picture, pictureLuma, output, outputCapacity, bytesProduced);

    header->keyFrame = 0;
    std::memset(header->blockMap, 0, sizeof header->blockMap);
    uint8_t* strip = ThreadStrip();
    int changed = 0;
    // A row of blocks at a time: its luma is computed in one go (unless given), then block
    // by block in block order as before.
    BlockRowLuma rowLuma;
    for (int blockRow = 0; blockRow < kBlocksDown; ++blockRow) {
        if (!pictureLuma) rowLuma.Compute(picture, blockRow);
        for (int column = 0; column < kBlocksAcross; ++column) {
            const int block = blockRow * kBlocksAcross + column;
            uint8_t rowBlock[64];
            const uint8_t* luma = pictureLuma ? pictureLuma + block * 64 : rowBlock;
            if (!pictureLuma) rowLuma.CopyBlock(column, rowBlock);
            uint8_t* reference = LumaReference() + block * 64;
            // Unchanged blocks keep their old reference, so slow drift adds up until it shows.
            if (BlockLumaDifference(luma, reference) <= kChangeThreshold) continue;
            std::memcpy(reference, luma, 64);
            BlockToStrip(picture, block, strip + changed * kBlockBytes);
            header->SetBlock(block);
            if (++changed >= kForceKeyBlocks) {
                // Nearly everything changed: a key frame is cheaper. The counter stays at 0, so
                // the frame after it is a key frame as well.
                m_framesSinceKey = 0;
                m_frameCounter = 0;
                return EncodeKeyFrame(header, picture, pictureLuma, output, outputCapacity, bytesProduced);
            }
        }
    }
    return FinishDelta(header, strip, changed, output, outputCapacity, bytesProduced, kRgbColorSpace);
}

bool CBlockFrameCodec::CountFrame() {
    const bool key = IsKeyFrameDue();
    if (key) {
        m_framesSinceKey = 0;
        m_frameCounter = 0;
    } else {
        m_framesSinceKey = m_frameCounter;
    }
    ++m_frameCounter;
    return key;
}

bool CBlockFrameCodec::FinishDelta(FrameCodecHeader* header, const uint8_t* strip, int changed, uint8_t* output,
                                   int outputCapacity, int* bytesProduced, int colorSpace) {
    header->codedHeight = changed * kBlockSize;
    if (changed == 0) return Finish(true, header, 0, bytesProduced);
    int bytes = 0;
    const bool ok = Compress(kBlockSize, changed * kBlockSize, m_quality, strip, output, outputCapacity,
                             &bytes, colorSpace);
    return Finish(ok, header, bytes, bytesProduced);
}

bool CBlockFrameCodec::EncodeChangedBlocks(FrameCodecHeader* header, const uint8_t* picture,
                                           const uint8_t* changedMap, uint8_t* output, int outputCapacity,
                                           int* bytesProduced) {
    return EncodeMappedBlocks(header, picture, kFrameRowBytes, kRgbColorSpace, changedMap, output, outputCapacity,
                              bytesProduced);
}

bool CBlockFrameCodec::EncodeChangedDibBlocks(FrameCodecHeader* header, const uint8_t* dib,
                                              const uint8_t* changedMap, uint8_t* output, int outputCapacity,
                                              int* bytesProduced) {
    // The DIB's last row is the picture's top; the JPEG library turns the pixels around as
    // it converts them to its own colour form anyway.
    return EncodeMappedBlocks(header, dib + (kFrameHeight - 1) * kFrameRowBytes, -kFrameRowBytes,
                              CJpegCodec::kBgrColorSpace, changedMap, output, outputCapacity, bytesProduced);
}

bool CBlockFrameCodec::EncodeMappedBlocks(FrameCodecHeader* header, const uint8_t* top, long rowStride,
                                          int colorSpace, const uint8_t* changedMap, uint8_t* output,
                                          int outputCapacity, int* bytesProduced) {
    header->padding[0] = header->padding[1] = 0;
    int set = 0;
    for (int i = 0; i < kBlockMapBytes; ++i) set += std::popcount(changedMap[i]);
    const bool due = CountFrame();
    if (due || set >= kForceKeyBlocks) {
        // Nearly everything changed in a delta frame: as in Encode, the frame after it is a
        // key frame as well. The brightness reference is left alone, as this form keeps none.
        if (!due) m_framesSinceKey = m_frameCounter = 0;
        return CompressKeyFrame(header, top, rowStride, colorSpace, output, outputCapacity, bytesProduced);
    }
    header->keyFrame = 0;
    std::memcpy(header->blockMap, changedMap, sizeof header->blockMap);
    uint8_t* strip = ThreadStrip();
    int changed = 0;
    for (int block = 0; block < kBlockCount; ++block) {
        if (!header->IsBlockSet(block)) continue;
        const uint8_t* row = top + static_cast<long>(block / kBlocksAcross) * kBlockSize * rowStride +
                             (block % kBlocksAcross) * kBlockRowBytes;
        uint8_t* to = strip + (changed++) * kBlockBytes;
        for (int y = 0; y < kBlockSize; ++y, row += rowStride, to += kBlockRowBytes) std::memcpy(to, row, kBlockRowBytes);
    }
    return FinishDelta(header, strip, changed, output, outputCapacity, bytesProduced, colorSpace);
}

bool CBlockFrameCodec::EncodeKeyFrame(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma,
                                      uint8_t* output, int outputCapacity, int* bytesProduced) {
    if (pictureLuma) std::memcpy(LumaReference(), pictureLuma, kLumaBytes);
    else ComputePictureLuma(picture, LumaReference());
    return CompressKeyFrame(header, picture, kFrameRowBytes, kRgbColorSpace, output, outputCapacity, bytesProduced);
}

bool CBlockFrameCodec::CompressKeyFrame(FrameCodecHeader* header, const uint8_t* top, long rowStride, int colorSpace,
                                        uint8_t* output, int outputCapacity, int* bytesProduced) {
    header->keyFrame = 1;
    header->codedHeight = kFrameHeight;
    std::memset(header->blockMap, 0xFF, sizeof header->blockMap);
    int bytes = 0;
    const bool ok =
        CompressRows(kFrameWidth, kFrameHeight, m_quality, top, rowStride, output, outputCapacity, &bytes, colorSpace);
    return Finish(ok, header, bytes, bytesProduced);
}

bool CBlockFrameCodec::Finish(bool ok, FrameCodecHeader* header, int bytes, int* bytesProduced) {
    if (!ok) {
        // The luma reference already holds blocks that no decoder will see; only a key frame
        // brings both sides together again.
        m_frameCounter = 0;
        bytes = 0;
    }
    header->dataBytes = bytes;
    if (bytesProduced != nullptr) *bytesProduced = bytes;
    return ok;
}

bool CBlockFrameCodec::Decode(const FrameCodecHeader* header, int quality, uint8_t* reference, const uint8_t* data,
                              int dataSize, uint8_t* output) {
    if (header == nullptr || reference == nullptr || output == nullptr) return false;
    const int bytes = header->dataBytes;
    if (bytes < 0 || bytes > dataSize || (bytes > 0 && data == nullptr)) return false;
    uint8_t* strip = ThreadStrip();

    if (header->keyFrame == 1) {
        // Into the strip buffer first, so a picture that breaks off half way changes nothing.
        if (!Decompress(kFrameWidth, kFrameHeight, quality, data, bytes, strip, kFrameBytes, nullptr, kRgbColorSpace)) {
            return false;
        }
        std::memcpy(reference, strip, kFrameBytes);
        if (output != reference) std::memcpy(output, strip, kFrameBytes);
        return true;
    }

    const int height = header->codedHeight;
    if (height < 0 || height % kBlockSize != 0 || height > kMaxCodedHeight ||
        header->CountSetBlocks() * kBlockSize != height) {
        return false;
    }
    if (height > 0 &&
        !Decompress(kBlockSize, height, quality, data, bytes, strip, kFrameBytes, nullptr, kRgbColorSpace)) {
        return false;
    }
    if (output != reference) std::memcpy(output, reference, kFrameBytes);
    const uint8_t* next = strip;
    for (int block = 0; block < kBlockCount && next < strip + height * kBlockRowBytes; ++block) {
        if (!header->IsBlockSet(block)) continue;
        StripToBlock(next, block, reference);
        if (output != reference) StripToBlock(next, block, output);
        next += kBlockBytes;
    }
    return true;
}
