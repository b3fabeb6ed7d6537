#pragma once
// Baseline JPEG in memory over libjpeg, as abbreviated streams: no quantisation or Huffman
// tables travel with the data. Both ends use the standard tables scaled by a quality, so a
// stream decodes only with the quality it was compressed with; that quality travels beside
// the stream (record header) or is agreed by both ends (remote video).
//
// Colour space is libjpeg's numbering: 2 (RGB) and 3 (YCbCr) mean three bytes per pixel,
// 0, 1, 4 and 5 one byte per pixel; other values fail. Compress also takes kBgrColorSpace:
// three bytes blue-green-red, coded exactly as the same picture in RGB would be. Rows are
// tightly packed, the first row being the top of the picture in both directions, except
// where CompressRows is given their distance.
//
// Both operations take the capacity of the buffer they write, after the buffer itself:
// Compress fails (returns false) when the stream would not fit, and Decompress fails when
// the picture would not fit, or when the stream's width, height or number of components
// differ from what the caller expects. A warning while rows are processed (corrupt or
// truncated data) fails the operation too. Every operation keeps its error state and its
// libjpeg object to itself (compressions use one object per thread, kept between them), so
// instances may be used from any number of threads at once.
#include <cstdint>

class CJpegCodec {
public:
    CJpegCodec() = default;
    virtual ~CJpegCodec() = default;

    // Compresses `height` rows of `width` pixels from `rows` into `output`. On success
    // *bytesProduced (when not null) is the stream's size; on failure it is 0.
    bool Compress(int width, int height, int quality, const uint8_t* rows, uint8_t* output,
                  int outputCapacity, int* bytesProduced, int colorSpace) const;

    // The same with the rows `rowStride` bytes apart from `topRow` on; negative for a
    // bottom-up picture, given by the address of its top row.
    bool CompressRows(int width, int height, int quality, const uint8_t* topRow, long rowStride, uint8_t* output,
                      int outputCapacity, int* bytesProduced, int colorSpace) const;
    // libjpeg-turbo's JCS_EXT_BGR.
    static constexpr int kBgrColorSpace = 8;

    // Decompresses the `dataLength` bytes at `data`, which must hold a picture of exactly
    // `width` x `height`, into `output`. *bytesProduced (when not null) is the bytes of the
    // rows finished, also when the operation fails part way.
    bool Decompress(int width, int height, int quality, const uint8_t* data, int dataLength,
                    uint8_t* output, int outputCapacity, int* bytesProduced, int colorSpace) const;
};
