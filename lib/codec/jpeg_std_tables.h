#pragma once
// The standard JPEG tables (ITU-T T.81 Annex K): the two quantisation tables and the four
// Huffman tables that libjpeg's compressor uses by default. Our streams omit them, so the
// decompressor installs these before it reads.
#include <cstdint>

namespace jpeg_std {

// Quantisation tables in natural (row-major) order.
extern const uint8_t kLuminanceQuant[64];
extern const uint8_t kChrominanceQuant[64];

// A Huffman table as a DHT segment gives it: bits[k] codes of length k (bits[0] unused),
// then the symbols in order of increasing code length.
struct HuffmanSpec {
    uint8_t bits[17];
    const uint8_t* values;
    int valueCount;
};

extern const HuffmanSpec kDcLuminance;
extern const HuffmanSpec kAcLuminance;
extern const HuffmanSpec kDcChrominance;
extern const HuffmanSpec kAcChrominance;

// Scales a standard table by a quality exactly as libjpeg's jpeg_set_quality with
// force_baseline does: quality clamped to 1..100, entries clamped to 1..255.
void ScaleQuantTable(const uint8_t base[64], int quality, uint16_t out[64]);

}  // namespace jpeg_std
