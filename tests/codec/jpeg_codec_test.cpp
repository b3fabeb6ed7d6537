/*
 * Tests CJpegCodec against stock libjpeg. The codec writes abbreviated streams holding only SOI,
 * SOF0, SOS and EOI, and relies on the standard tables for the given quality. So its output must
 * equal a plain libjpeg stream with the DQT, DHT and APP0 segments removed, and decode to the same
 * pixels. Further tests cover how quality is clamped, that complete streams use their own tables,
 * greyscale, and refusing mismatched sizes, colour spaces and capacities. They also check that
 * state kept per thread between operations never changes a result, and that truncated or corrupted
 * input fails within the output buffer.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <jpeglib.h>

#include "lib/codec/jpeg_codec.h"
#include "lib/codec/jpeg_std_tables.h"
#include "tests/codec/codec_fixtures.h"

namespace {

using codec_fixtures::Bytes;
using codec_fixtures::MakeScene;
using codec_fixtures::PlainJpeg;

// The colour-space argument the tests pass for three-component RGB pictures; 1 is passed for
// one-component greyscale.
constexpr int kRgb = 2;
// Bytes in one 320×240 RGB frame, also used as the compression capacity.
constexpr int kFrame = 320 * 240 * 3;

// EXPECT rather than ASSERT lets a failed compression be recorded and still return a usable empty
// vector (a negative count is clamped to 0), so the caller's comparisons fail instead of crashing.
Bytes CompressOrFail(const Bytes& picture, int width, int height, int quality, int colorSpace = kRgb) {
    CJpegCodec codec;
    Bytes out(kFrame);
    int bytes = -1;
    EXPECT_TRUE(codec.Compress(width, height, quality, picture.data(), out.data(), static_cast<int>(out.size()),
                               &bytes, colorSpace));
    EXPECT_GT(bytes, 0);
    out.resize(static_cast<size_t>(std::max(bytes, 0)));
    return out;
}

struct Segment {
    int marker;
    size_t offset;  // of the 0xFF byte
    size_t length;  // whole segment, marker included
};

// Splits a stream into its marker segments; the entropy-coded data after a start of scan
// belongs to that scan's segment. Markers inside the data (other than stuffing and restart
// markers) end it.
std::vector<Segment> Segments(const Bytes& s) {
    std::vector<Segment> out;
    size_t i = 0;
    while (i + 1 < s.size()) {
        // Every segment must start with 0xFF; otherwise the split gives up and returns nothing, so
        // any comparison built on it fails.
        if (s[i] != 0xFF) return {};
        const int marker = s[i + 1];
        // SOI and EOI are bare two-byte markers with no length field.
        if (marker == 0xD8 || marker == 0xD9) {
            out.push_back({marker, i, 2});
            i += 2;
            continue;
        }
        if (i + 3 >= s.size()) return {};
        // The big-endian length counts itself but not the marker. For example, an SOF0 at offset 2
        // with length 17 ends at 2 + 2 + 17 = 21.
        size_t end = i + 2 + (s[i + 2] << 8 | s[i + 3]);
        if (marker == 0xDA) {
            // Inside a scan, 0xFF 0x00 is a stuffed data byte and 0xFF 0xD0–0xD7 are restart
            // markers, so only any other marker ends the scan's entropy data.
            while (end + 1 < s.size() &&
                   !(s[end] == 0xFF && s[end + 1] != 0 && (s[end + 1] < 0xD0 || s[end + 1] > 0xD7))) {
                ++end;
            }
        }
        out.push_back({marker, i, end - i});
        i = end;
    }
    return out;
}

// Checks the codec's standard tables against what jpeg_set_defaults installs. For each Huffman
// table it compares the 17-byte bits array (index 0 unused) and the values. It also compares the
// quantisation tables over qualities from -5 to 150, so out-of-range values must scale the same
// way too.
TEST(JpegCodec, StandardTablesAreTheLibraryDefaults) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    cinfo.in_color_space = JCS_RGB;
    cinfo.input_components = 3;
    jpeg_set_defaults(&cinfo);
    const jpeg_std::HuffmanSpec* specs[4] = {&jpeg_std::kDcLuminance, &jpeg_std::kAcLuminance,
                                             &jpeg_std::kDcChrominance, &jpeg_std::kAcChrominance};
    JHUFF_TBL* tables[4] = {cinfo.dc_huff_tbl_ptrs[0], cinfo.ac_huff_tbl_ptrs[0], cinfo.dc_huff_tbl_ptrs[1],
                            cinfo.ac_huff_tbl_ptrs[1]};
    for (int t = 0; t < 4; ++t) {
        SCOPED_TRACE(t);
        int count = 0;
        // The number of codes, summed over lengths 1 to 16, must equal the spec's value count
        // before that many values are compared.
        for (int k = 1; k <= 16; ++k) count += tables[t]->bits[k];
        EXPECT_EQ(0, std::memcmp(tables[t]->bits, specs[t]->bits, 17));
        ASSERT_EQ(count, specs[t]->valueCount);
        EXPECT_EQ(0, std::memcmp(tables[t]->huffval, specs[t]->values, count));
    }
    for (int quality = -5; quality <= 150; ++quality) {
        SCOPED_TRACE(quality);
        jpeg_set_quality(&cinfo, quality, TRUE);
        uint16_t luminance[64], chrominance[64];
        jpeg_std::ScaleQuantTable(jpeg_std::kLuminanceQuant, quality, luminance);
        jpeg_std::ScaleQuantTable(jpeg_std::kChrominanceQuant, quality, chrominance);
        // quantval holds 64 16-bit entries, matching the uint16_t arrays byte for byte.
        EXPECT_EQ(0, std::memcmp(luminance, cinfo.quant_tbl_ptrs[0]->quantval, sizeof luminance));
        EXPECT_EQ(0, std::memcmp(chrominance, cinfo.quant_tbl_ptrs[1]->quantval, sizeof chrominance));
    }
    jpeg_destroy_compress(&cinfo);
}

// A complete stream without its tables and JFIF marker: what the codec writes.
Bytes Abbreviated(const Bytes& full) {
    Bytes stripped;
    for (const Segment& s : Segments(full)) {
        // Drops DQT (0xDB), DHT (0xC4) and APP0 (0xE0) segments, keeping every other segment in
        // order.
        if (s.marker == 0xDB || s.marker == 0xC4 || s.marker == 0xE0) continue;
        stripped.insert(stripped.end(), full.begin() + s.offset, full.begin() + s.offset + s.length);
    }
    return stripped;
}

// The abbreviated stream is the complete stream without its tables and JFIF header, and
// decodes to exactly what libjpeg makes of the complete stream.
TEST(JpegCodec, AbbreviatedStreamMatchesCompleteStream) {
    const Bytes picture = MakeScene(3);
    CJpegCodec codec;
    // 0 and 150 lie outside 1..100, so the abbreviated form must also match at clamped qualities.
    for (int quality : {0, 1, 50, 75, 100, 150}) {
        SCOPED_TRACE(quality);
        const Bytes ours = CompressOrFail(picture, 320, 240, quality);
        std::set<int> markers;
        for (const Segment& s : Segments(ours)) markers.insert(s.marker);
        EXPECT_EQ(markers, (std::set<int>{0xD8, 0xC0, 0xDA, 0xD9})) << "only SOI, SOF0, SOS and EOI";

        Bytes full;
        full.resize(PlainJpeg::Compress(picture.data(), 320, 240, quality, full));
        // The codec's stream must equal, byte for byte, libjpeg's complete stream with its tables
        // and JFIF header removed.
        EXPECT_EQ(ours, Abbreviated(full));

        Bytes expected;
        PlainJpeg::Decompress(full.data(), full.size(), expected);
        // The 0xAA fill shows any byte the decoder failed to write.
        Bytes decoded(kFrame, 0xAA);
        int bytes = -1;
        ASSERT_TRUE(codec.Decompress(320, 240, quality, ours.data(), static_cast<int>(ours.size()), decoded.data(),
                                     kFrame, &bytes, kRgb));
        EXPECT_EQ(bytes, kFrame);
        EXPECT_EQ(decoded, expected);
    }
}

TEST(JpegCodec, QualityIsClampedAndMustMatchToDecode) {
    const Bytes picture = MakeScene(5);
    // 0 and 1 give the same stream, as do 100 and 150: quality is held to 1..100 before the tables
    // are built.
    EXPECT_EQ(CompressOrFail(picture, 320, 240, 0), CompressOrFail(picture, 320, 240, 1));
    EXPECT_EQ(CompressOrFail(picture, 320, 240, 100), CompressOrFail(picture, 320, 240, 150));
    EXPECT_NE(CompressOrFail(picture, 320, 240, 50), CompressOrFail(picture, 320, 240, 75));

    // Decoded at another quality the stream still decodes, with wrongly scaled coefficients.
    const Bytes stream = CompressOrFail(picture, 320, 240, 75);
    CJpegCodec codec;
    Bytes right(kFrame), wrong(kFrame);
    ASSERT_TRUE(codec.Decompress(320, 240, 75, stream.data(), static_cast<int>(stream.size()), right.data(), kFrame,
                                 nullptr, kRgb));
    // The abbreviated stream carries no tables, so decoding at 30 uses quality 30's tables. The
    // stream still decodes, but at least 3 dB worse than at the right quality.
    ASSERT_TRUE(codec.Decompress(320, 240, 30, stream.data(), static_cast<int>(stream.size()), wrong.data(), kFrame,
                                 nullptr, kRgb));
    EXPECT_GT(codec_fixtures::Psnr(right, picture), 30.0);
    EXPECT_LT(codec_fixtures::Psnr(wrong, picture), codec_fixtures::Psnr(right, picture) - 3.0);
}

// Old recordings hold complete streams; their own tables win over the installed ones.
TEST(JpegCodec, CompleteStreamsDecodeAtAnyQuality) {
    const Bytes picture = MakeScene(8, 160, 120);
    Bytes full;
    full.resize(PlainJpeg::Compress(picture.data(), 160, 120, 90, full));
    Bytes expected;
    PlainJpeg::Decompress(full.data(), full.size(), expected);
    CJpegCodec codec;
    Bytes decoded(expected.size());
    // Decoded at quality 20, yet it must equal libjpeg's decode of the quality-90 stream, because
    // the DQT in the stream replaces the installed tables.
    ASSERT_TRUE(codec.Decompress(160, 120, 20, full.data(), static_cast<int>(full.size()), decoded.data(),
                                 static_cast<int>(decoded.size()), nullptr, kRgb));
    EXPECT_EQ(decoded, expected);
}

TEST(JpegCodec, GreyscaleRoundTrip) {
    Bytes grey(64 * 48);
    // A horizontal ramp, one byte per pixel: each row runs 0, 4, …, 252.
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = static_cast<uint8_t>((i % 64) * 4);
    const Bytes stream = CompressOrFail(grey, 64, 48, 90, 1);
    CJpegCodec codec;
    Bytes decoded(grey.size());
    int bytes = 0;
    ASSERT_TRUE(codec.Decompress(64, 48, 90, stream.data(), static_cast<int>(stream.size()), decoded.data(),
                                 static_cast<int>(decoded.size()), &bytes, 1));
    EXPECT_EQ(bytes, 64 * 48);
    EXPECT_GT(codec_fixtures::Psnr(decoded, grey), 35.0);
}

// Every refusal must also leave the byte count at 0. The wider and taller cases get twice the
// capacity, so the refusal comes from the size check and not from lack of room.
TEST(JpegCodec, RefusesPicturesOtherThanExpected) {
    const Bytes picture = MakeScene(1, 64, 48);
    const Bytes stream = CompressOrFail(picture, 64, 48, 75);
    const int size = static_cast<int>(stream.size());
    const int exact = 64 * 48 * 3;
    struct Case {
        const char* name;
        int width, height, colorSpace, capacity;
        bool ok;
    };
    const Case cases[] = {
        {"as compressed", 64, 48, kRgb, exact, true},
        {"wider", 72, 48, kRgb, exact * 2, false},
        {"narrower", 56, 48, kRgb, exact, false},
        {"taller", 64, 56, kRgb, exact * 2, false},
        {"one component", 64, 48, 1, exact, false},
        {"capacity one byte short", 64, 48, kRgb, exact - 1, false},
        {"unknown colour space", 64, 48, 99, exact, false},
        {"zero width", 0, 48, kRgb, exact, false},
        {"negative height", 64, -48, kRgb, exact, false},
    };
    CJpegCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Exactly the stated capacity, so a write past it is a sanitizer report.
        Bytes out(static_cast<size_t>(c.capacity), 0x5A);
        int bytes = -1;
        EXPECT_EQ(codec.Decompress(c.width, c.height, 75, stream.data(), size, out.data(), c.capacity, &bytes,
                                   c.colorSpace),
                  c.ok);
        EXPECT_EQ(bytes, c.ok ? exact : 0);
    }
}

TEST(JpegCodec, EachCompressionIsWhatAFreshCompressorWrites) {
    // The thread's compressor is kept from one operation to the next: whatever came before
    // (other sizes and qualities, a greyscale picture, an overflow, a refusal), each stream
    // must be what a compressor made for it alone writes.
    struct Step {
        int width, height, quality;
        int colorSpace;  // kRgb is compared; others only run
        int capacity;    // 0: room enough
    } steps[] = {
        {320, 240, 50, kRgb, 0}, {8, 800, 50, kRgb, 0},   {64, 48, 75, kRgb, 0},   {64, 48, 75, kRgb, 40},
        {64, 48, 75, kRgb, 0},   {8, 8, 1, kRgb, 0},      {320, 240, 100, kRgb, 0}, {64, 48, 30, 1, 0},
        {8, 9600, 50, kRgb, 0},  {0, 48, 50, kRgb, 0},    {320, 240, 50, kRgb, 0}, {320, 240, 50, kRgb, 500},
        {320, 240, 50, kRgb, 0},
    };
    CJpegCodec codec;
    int step = 0;
    for (const Step& k : steps) {
        SCOPED_TRACE(step++);
        // The width-0 step still needs a picture buffer, so the scene is made one pixel wide while
        // Compress gets 0.
        const Bytes picture = MakeScene(step, std::max(k.width, 1), k.height);
        // A capacity of 0 means room enough: the raw picture plus 4096 bytes.
        Bytes out(k.capacity > 0 ? static_cast<size_t>(k.capacity) : picture.size() + 4096);
        int bytes = -1;
        const bool ok = codec.Compress(k.width, k.height, k.quality, picture.data(), out.data(),
                                       static_cast<int>(out.size()), &bytes, k.colorSpace);
        // Only a positive width with unlimited room succeeds; the 40- and 500-byte capacities must
        // overflow.
        EXPECT_EQ(ok, k.width > 0 && k.capacity == 0);
        // The greyscale step reads a one-component picture from the RGB scene and is not compared,
        // only run, to leave its state behind for the following steps.
        if (!ok || k.colorSpace != kRgb) continue;
        Bytes full;
        full.resize(PlainJpeg::Compress(picture.data(), k.width, k.height, k.quality, full));
        EXPECT_EQ(Bytes(out.begin(), out.begin() + bytes), Abbreviated(full));
    }
}

// A complete stream whose two colour components use a quantisation table of slot 2.
Bytes StreamWithASlotTwoTable(const Bytes& picture, int width, int height) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    err.error_exit = PlainJpeg::Fail;
    jpeg_create_compress(&cinfo);
    // With a null buffer and zero size, jpeg_mem_dest allocates its own output, which is released
    // with std::free after copying.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 60, TRUE);
    unsigned int flat[64];
    for (unsigned int& q : flat) q = 9;
    jpeg_add_quant_table(&cinfo, 2, flat, 100, TRUE);
    cinfo.comp_info[1].quant_tbl_no = 2;
    cinfo.comp_info[2].quant_tbl_no = 2;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.data() + static_cast<size_t>(cinfo.next_scanline) * width * 3);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
}

struct Decoded {
    bool ok = false;
    int bytes = -1;
    Bytes picture;
    // The defaulted comparison covers the success flag, the byte count and every picture byte.
    bool operator==(const Decoded&) const = default;
};

Decoded DecodeOnThisThread(const Bytes& stream, int width, int height, int quality) {
    Decoded d;
    // The 0x5A fill makes rows a failed decode never wrote compare equal only if both decodes left
    // the same rows untouched.
    d.picture.assign(static_cast<size_t>(width) * height * 3, 0x5A);
    // A new CJpegCodec each call, so any difference between the kept and fresh results comes from
    // state held per thread, not per object.
    d.ok = CJpegCodec().Decompress(width, height, quality, stream.data(), static_cast<int>(stream.size()),
                                   d.picture.data(), static_cast<int>(d.picture.size()), &d.bytes, kRgb);
    return d;
}

TEST(JpegCodec, EachDecompressionIsWhatAFreshDecompressorGives) {
    // The thread's decompressor is kept from one operation to the next, and libjpeg keeps a
    // stream's tables for the next one: whatever came before (complete streams with tables
    // of their own, a table in another slot, failures at every stage), each decode must be
    // what a decompressor made for it alone gives - one on a new thread.
    const Bytes scene = MakeScene(5);
    Bytes full;
    full.resize(PlainJpeg::Compress(scene.data(), 320, 240, 90, full));
    const Bytes slotTwo = StreamWithASlotTwoTable(scene, 320, 240);
    const Bytes slotTwoUndefined = Abbreviated(slotTwo);
    const Bytes ours = CompressOrFail(scene, 320, 240, 50);
    struct Step {
        const char* what;
        const Bytes& stream;
        int width, height, quality;
        size_t length;  // 0: whole
        bool decodes;
    } steps[] = {
        {"ours", ours, 320, 240, 50, 0, true},
        {"complete, its own tables", full, 320, 240, 50, 0, true},
        {"ours after it", ours, 320, 240, 50, 0, true},
        {"cut half way", ours, 320, 240, 50, ours.size() / 2, false},
        {"another size", ours, 64, 48, 50, 0, false},
        {"a table in slot 2", slotTwo, 320, 240, 75, 0, true},
        {"slot 2 used, not defined", slotTwoUndefined, 320, 240, 75, 0, false},
        {"ours at last", ours, 320, 240, 50, 0, true},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        // A nonzero length keeps only that many leading bytes.
        const Bytes stream = k.length ? Bytes(k.stream.begin(), k.stream.begin() + static_cast<long>(k.length)) : k.stream;
        const Decoded kept = DecodeOnThisThread(stream, k.width, k.height, k.quality);
        Decoded fresh;
        // A new thread gives a decompressor with no history; join waits for it before the results
        // are compared.
        std::thread([&] { fresh = DecodeOnThisThread(stream, k.width, k.height, k.quality); }).join();
        EXPECT_EQ(fresh.ok, k.decodes);
        EXPECT_EQ(kept.ok, fresh.ok);
        EXPECT_EQ(kept.bytes, fresh.bytes);
        EXPECT_TRUE(kept.picture == fresh.picture);
    }
}

TEST(JpegCodec, CompressFailsWhenTheOutputIsFull) {
    const Bytes picture = MakeScene(2, 64, 48);
    const Bytes stream = CompressOrFail(picture, 64, 48, 75);
    const int size = static_cast<int>(stream.size());
    CJpegCodec codec;
    // Capacities around the exact stream size, from far too small to one byte spare. Only capacity
    // >= size may succeed, and a failure reports 0 bytes.
    for (int capacity : {1, 2, 100, size / 2, size - 17, size - 16, size - 1, size, size + 1}) {
        SCOPED_TRACE(capacity);
        Bytes out(static_cast<size_t>(capacity));
        int bytes = -1;
        const bool ok = codec.Compress(64, 48, 75, picture.data(), out.data(), capacity, &bytes, kRgb);
        EXPECT_EQ(ok, capacity >= size);
        EXPECT_EQ(bytes, ok ? size : 0);
        if (ok) {
            // A stream written into a buffer with room to spare must be the same bytes as one
            // written with plenty of room.
            EXPECT_EQ(Bytes(out.begin(), out.begin() + size), stream);
        }
    }
}

// Every truncation fails; flipped bits either fail or decode, never overrun or leak (the
// sanitizers watch), and a failure reports only whole rows.
TEST(JpegCodec, DamagedStreamsFailCleanly) {
    const Bytes picture = MakeScene(4, 64, 48);
    const Bytes stream = CompressOrFail(picture, 64, 48, 75);
    const int exact = 64 * 48 * 3;
    CJpegCodec codec;
    Bytes out(exact);
    // Every proper prefix must fail, report only whole rows (multiples of 64 × 3 = 192 bytes) and
    // stop short of a full picture.
    for (size_t length = 1; length < stream.size(); ++length) {
        SCOPED_TRACE(length);
        int bytes = -1;
        EXPECT_FALSE(codec.Decompress(64, 48, 75, stream.data(), static_cast<int>(length), out.data(), exact, &bytes,
                                      kRgb));
        EXPECT_EQ(bytes % (64 * 3), 0);
        EXPECT_LT(bytes, exact);
    }
    int failures = 0;
    for (size_t offset = 0; offset < stream.size(); ++offset) {
        // Flips a low, a middle and a high bit in turn at every byte of the stream.
        for (uint8_t mask : {0x01, 0x10, 0x80}) {
            Bytes damaged = stream;
            damaged[offset] ^= mask;
            int bytes = -1;
            if (!codec.Decompress(64, 48, 75, damaged.data(), static_cast<int>(damaged.size()), out.data(), exact,
                                  &bytes, kRgb)) {
                ++failures;
            }
            EXPECT_LE(bytes, exact);
        }
    }
    // At least one corruption must be detected rather than decoded.
    EXPECT_GT(failures, 0);
    const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0xFF, 0xFF, 0x00, 0x12};
    // A short stream that begins like JPEG but holds no usable header must fail, and so must the
    // same pointer passed with length zero.
    EXPECT_FALSE(codec.Decompress(64, 48, 75, junk, sizeof junk, out.data(), exact, nullptr, kRgb));
    EXPECT_FALSE(codec.Decompress(64, 48, 75, junk, 0, out.data(), exact, nullptr, kRgb));
}

}  // namespace
