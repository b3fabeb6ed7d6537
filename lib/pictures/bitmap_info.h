#pragma once
// The 40-byte bitmap information header of 24-bit DIBs and BMP files, followed by one
// colour entry, laid out byte for byte as stored (packed, little-endian fields), so the
// record can be written to a file or compared with one as it is.
#include <bit>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "bitmap headers are stored little-endian and used in place");

#pragma pack(push, 1)
struct BitmapInfoHeader {
    uint32_t size;           // 40
    int32_t width;
    int32_t height;          // positive: first row at the bottom
    uint16_t planes;         // 1
    uint16_t bitCount;       // 24
    uint32_t compression;    // 0: none
    uint32_t sizeImage;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t clrUsed;
    uint32_t clrImportant;
};

struct RgbQuad {
    uint8_t blue;
    uint8_t green;
    uint8_t red;
    uint8_t reserved;
};

struct BitmapInfo24 {
    BitmapInfoHeader header;
    RgbQuad colors[1];
};
#pragma pack(pop)

static_assert(sizeof(BitmapInfoHeader) == 40);
static_assert(sizeof(BitmapInfo24) == 44);
