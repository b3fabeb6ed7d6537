#pragma once
// Key and delta frames of 320x240 pictures of 3-byte pixels (230,400 bytes each).
//
// A key frame is the whole picture as one JPEG stream. A delta frame carries only the 8x8
// blocks whose brightness changed since the coder last sent them, stacked into a strip 8
// pixels wide that is one JPEG stream, with a 1200-bit map saying which blocks they are.
// The codec works on the bytes as they come (top-down RGB from the recorder, the camera's
// bottom-up BGR buffers for remote video); it always compresses as colour space RGB.
//
// Encode takes the capacity of its output buffer after the buffer; Decode takes the number
// of coded bytes it may read after the data. A frame that Decode refuses or cannot decode
// leaves both the output and the reference picture unchanged, and a frame that Encode fails
// to code makes the next frame a key frame, so coder and decoders never drift apart.
#include <cstdint>
#include <memory>

#include "lib/codec/frame_codec_header.h"
#include "lib/codec/jpeg_codec.h"

class CBlockFrameCodec : public CJpegCodec {
public:
    static constexpr int kDefaultQuality = 60;
    static constexpr int kDefaultKeyInterval = 15;
    // Changed blocks from which a delta frame is coded as a key frame instead.
    static constexpr int kForceKeyBlocks = 1050;
    // A block has changed when the sum of its 64 luma differences exceeds this.
    static constexpr int kChangeThreshold = 255;

    CBlockFrameCodec();
    ~CBlockFrameCodec() override;
    CBlockFrameCodec(const CBlockFrameCodec&) = delete;
    CBlockFrameCodec& operator=(const CBlockFrameCodec&) = delete;

    // Codes `picture` (230,400 bytes) into `output`, filling `header`; *bytesProduced (when
    // not null) is the JPEG byte count, 0 when nothing changed. Returns false when the JPEG
    // compression fails (for instance when it does not fit `outputCapacity`).
    bool Encode(FrameCodecHeader* header, const uint8_t* picture, uint8_t* output, int outputCapacity,
                int* bytesProduced);
    // The same, with the picture's brightness already computed by ComputePictureLuma: a
    // picture coded for many viewers has it computed once. The output is the same.
    bool Encode(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma, uint8_t* output,
                int outputCapacity, int* bytesProduced);
    // Codes only the blocks set in `changedMap` (kBlockMapBytes, bits as in the header's map)
    // as a delta frame: the caller knows that no other block changed since the previous
    // frame (a frame that arrived as a delta frame says so), so no brightness is compared.
    // A key frame when one is due or when nearly every block is set. The coder keeps no
    // brightness reference this way: use one coder for one of the two Encode forms, or Reset
    // it in between.
    bool EncodeChangedBlocks(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* changedMap,
                             uint8_t* output, int outputCapacity, int* bytesProduced);
    // EncodeChangedBlocks of a camera's bottom-up blue-green-red picture (a DIB of
    // 230,400 bytes): the same frame, byte for byte, as EncodeChangedBlocks gives for the
    // picture turned top-down RGB, without turning it. `changedMap` is in that top-down
    // picture's block order.
    bool EncodeChangedDibBlocks(FrameCodecHeader* header, const uint8_t* dib, const uint8_t* changedMap,
                                uint8_t* output, int outputCapacity, int* bytesProduced);
    // True when the next frame is coded as a key frame.
    bool IsKeyFrameDue() const { return m_frameCounter == 0 || m_frameCounter > m_keyInterval; }
    // Bytes of a picture's brightness: 64 values per block, block after block.
    static constexpr int kPictureLumaBytes = kBlockCount * 64;
    // The brightness the coder compares, of `picture` into `luma` (kPictureLumaBytes).
    static void ComputePictureLuma(const uint8_t* picture, uint8_t* luma);

    // Rebuilds a picture from a coded frame. `reference` is the previous picture of the same
    // stream (230,400 bytes), read and updated; `output` (230,400 bytes, may be `reference`)
    // receives the picture. `data` holds `dataSize` readable bytes of which the header's byte
    // count is used. Returns false, changing nothing, for a header that does not describe a
    // frame (byte count above `dataSize`, coded height negative, not a multiple of 8 or above
    // 9,600, map bits not matching the coded height) or data that does not decode.
    bool Decode(const FrameCodecHeader* header, int quality, uint8_t* reference, const uint8_t* data,
                int dataSize, uint8_t* output);

    // Both return the previous value. SetKeyInterval also sets the frame counter to 15, so the
    // frame after it is coded as a delta frame whatever the new interval.
    int SetQuality(int quality);
    int SetKeyInterval(int interval);
    // Next frame a key frame, key interval 15, luma reference cleared.
    void Reset();
    // 0 for a key frame, else the frame's position after the last key frame.
    int GetFramesSinceKey() const { return m_framesSinceKey; }

private:
    // `pictureLuma` may be null: then each row of blocks is computed as it is needed, while
    // its pixels are still in the cache.
    bool EncodeFrame(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma, uint8_t* output,
                     int outputCapacity, int* bytesProduced);
    bool EncodeKeyFrame(FrameCodecHeader* header, const uint8_t* picture, const uint8_t* pictureLuma,
                        uint8_t* output, int outputCapacity, int* bytesProduced);
    // Codes the whole picture (rows as in EncodeMappedBlocks) as a key frame; the brightness
    // reference is left alone.
    bool CompressKeyFrame(FrameCodecHeader* header, const uint8_t* top, long rowStride, int colorSpace,
                          uint8_t* output, int outputCapacity, int* bytesProduced);
    // EncodeChangedBlocks of a picture whose top row is at `top`, rows `rowStride` bytes
    // apart, pixels in `colorSpace`.
    bool EncodeMappedBlocks(FrameCodecHeader* header, const uint8_t* top, long rowStride, int colorSpace,
                            const uint8_t* changedMap, uint8_t* output, int outputCapacity, int* bytesProduced);
    // Counts the frame; true when it is a key frame.
    bool CountFrame();
    // Compresses the strip of `changed` blocks as the frame's data.
    bool FinishDelta(FrameCodecHeader* header, const uint8_t* strip, int changed, uint8_t* output,
                     int outputCapacity, int* bytesProduced, int colorSpace);
    bool Finish(bool ok, FrameCodecHeader* header, int bytes, int* bytesProduced);
    // kLumaBytes, zero until the first frame is encoded.
    uint8_t* LumaReference();

    // 1200 blocks x 64 luma values. The strip a call builds lives per thread, not here.
    std::unique_ptr<uint8_t[]> m_lumaReference;  // made by LumaReference()
    int m_quality = kDefaultQuality;
    int m_keyInterval = kDefaultKeyInterval;
    int m_frameCounter = 0;  // 0: the next frame is a key frame
    int m_framesSinceKey = 0;
};
