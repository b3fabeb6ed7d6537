/*
 * Tests the block frame codec: key frames that carry the whole picture, and delta frames that code
 * only the 8x8 blocks whose luma moved past a threshold, stacked into a strip 8 rows per block.
 * They also cover the key-frame cadence and its reset, and the decoder's refusal of damaged input
 * without touching its buffers. EncodeFrame wraps Encode so each test sees the header, the bytes
 * written and the result together, while Black, FillBlock and SetPixel build pictures block by
 * block. The decoder's picture state is the reference buffer the caller passes, so frames must be
 * decoded in order into one reference. Further tests tie the coder's luma to the grey weight
 * tables, check the change rule against a plain model, and require precomputed luma and a
 * bottom-up BGR source to code the very same bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include <random>

#include "lib/codec/block_frame_codec.h"
#include "lib/codec/block_luma.h"
#include "lib/pictures/grey_weights.h"
#include "tests/codec/codec_fixtures.h"

namespace {

using codec_fixtures::Bytes;
using codec_fixtures::MakeScene;
using codec_fixtures::Psnr;

// The result of one Encode call: the header, the coded bytes trimmed to the count Encode reported,
// and whether the call succeeded.
struct Coded {
    FrameCodecHeader header;
    Bytes data;
    bool ok;
};

Coded EncodeFrame(CBlockFrameCodec& coder, const Bytes& picture, int capacity = kFrameBytes) {
    Coded c{};
    // 0xEE in every header byte exposes any field Encode leaves unwritten. bytes starts at -1, so
    // the check below fails if the count is never set.
    std::memset(&c.header, 0xEE, sizeof c.header);
    c.data.assign(static_cast<size_t>(capacity), 0);
    int bytes = -1;
    c.ok = coder.Encode(&c.header, picture.data(), c.data.data(), capacity, &bytes);
    EXPECT_EQ(bytes, c.header.dataBytes);
    // Trimming to the reported count lets Decode get exactly the bytes written. A failed encode
    // reports 0 bytes, which leaves data empty.
    c.data.resize(static_cast<size_t>(bytes));
    return c;
}

Bytes Black() { return Bytes(kFrameBytes, 0); }

// Sets every pixel of a block to one grey value.
void FillBlock(Bytes& picture, int block, uint8_t value) {
    // Blocks are numbered row by row, kBlocksAcross to a row. Each pixel takes 3 bytes, so one
    // block row is kBlockRowBytes wide inside a picture row of kFrameRowBytes.
    const int top = (block / kBlocksAcross) * kBlockSize, left = (block % kBlocksAcross) * kBlockSize;
    for (int y = 0; y < kBlockSize; ++y) {
        std::memset(picture.data() + (top + y) * kFrameRowBytes + left * 3, value, kBlockRowBytes);
    }
}

void SetPixel(Bytes& picture, int block, int x, int y, uint8_t value) {
    const int top = (block / kBlocksAcross) * kBlockSize, left = (block % kBlocksAcross) * kBlockSize;
    // Writes one value to all 3 bytes, making the pixel at (x, y) inside the block grey.
    std::memset(picture.data() + (top + y) * kFrameRowBytes + (left + x) * 3, value, 3);
}

TEST(BlockFrameCodec, FirstFrameIsAKeyFrame) {
    CBlockFrameCodec coder;
    const Bytes picture = MakeScene(0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const Coded c = EncodeFrame(coder, picture);
        ASSERT_TRUE(c.ok);
        EXPECT_EQ(c.header.keyFrame, 1);
        EXPECT_EQ(c.header.codedHeight, 240);
        EXPECT_TRUE(c.header.HasFullMap());
        EXPECT_GT(c.header.dataBytes, 0);
        EXPECT_EQ(coder.GetFramesSinceKey(), 0);

        CBlockFrameCodec decoder;
        Bytes reference(kFrameBytes), output(kFrameBytes);
        // A key frame fills reference and output with the same picture. Quality 60 matches the
        // coder's starting quality, which SetQuality(50) returns in KeyFrameCadence.
        ASSERT_TRUE(decoder.Decode(&c.header, 60, reference.data(), c.data.data(), static_cast<int>(c.data.size()),
                                   output.data()));
        EXPECT_EQ(output, reference);
        EXPECT_GT(Psnr(output, picture), 30.0);
        // After Reset the coder must open with a key frame again, which the second round checks.
        coder.Reset();
    }
}

TEST(BlockFrameCodec, UnchangedPictureGivesAnEmptyDeltaFrame) {
    CBlockFrameCodec coder, decoder;
    const Bytes picture = MakeScene(0, 320, 240, 0);
    const Coded key = EncodeFrame(coder, picture);
    const Coded delta = EncodeFrame(coder, picture);
    ASSERT_TRUE(delta.ok);
    EXPECT_EQ(delta.header.keyFrame, 0);
    EXPECT_EQ(delta.header.codedHeight, 0);
    EXPECT_EQ(delta.header.dataBytes, 0);
    EXPECT_EQ(delta.header.CountSetBlocks(), 0);
    EXPECT_EQ(coder.GetFramesSinceKey(), 1);

    Bytes reference(kFrameBytes), output(kFrameBytes);
    ASSERT_TRUE(decoder.Decode(&key.header, 60, reference.data(), key.data.data(), static_cast<int>(key.data.size()),
                               output.data()));
    std::memset(output.data(), 0x33, output.size());
    // An empty delta carries no data, so a null pointer with length 0 is accepted. Output is
    // spoilt with 0x33 first and must come back equal to the unchanged reference.
    ASSERT_TRUE(decoder.Decode(&delta.header, 60, reference.data(), nullptr, 0, output.data()));
    EXPECT_EQ(output, reference);
}

TEST(BlockFrameCodec, KeyFrameCadence) {
    // A black picture with a small bright patch: it differs from a zero reference in a few
    // blocks only, so no frame turns into a key frame by itself.
    Bytes picture = Black();
    for (int block : {0, 41, 600}) FillBlock(picture, block, 200);
    struct Case {
        const char* name;
        std::function<void(CBlockFrameCodec&)> setUp;
        std::vector<int> framesSinceKey;
    };
    std::vector<int> recorder, remote;
    // With the default interval 15, the count since the key runs 0 to 15 and the next frame is a
    // key frame. So 35 frames give 0..15, 0..15, 0, 1, 2.
    for (int i = 0; i < 35; ++i) recorder.push_back(i % 16);
    for (int v = 15; v <= 32; ++v) remote.push_back(v);
    // Setting interval 32 on a fresh coder does not start with a key frame. The first frame is a
    // delta counted 15, the count climbs to 32, and then key frames come every 33 frames.
    for (int i = 0; i < 35; ++i) remote.push_back(i % 33);
    const Case cases[] = {
        {"interval 15 from construction", [](CBlockFrameCodec&) {}, recorder},
        {"interval 32 set on a fresh coder",
         [](CBlockFrameCodec& c) {
             // Both setters return the value they replace, so 60 and 15 are the starting values.
             EXPECT_EQ(c.SetQuality(50), 60);
             EXPECT_EQ(c.SetKeyInterval(32), 15);
         },
         remote},
        {"interval 32 set, then reset",
         [](CBlockFrameCodec& c) {
             c.SetKeyInterval(32);
             // Reset brings back the default cadence and the opening key frame, so the recorder's
             // list applies again.
             c.Reset();
         },
         recorder},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlockFrameCodec coder;
        c.setUp(coder);
        for (size_t i = 0; i < c.framesSinceKey.size(); ++i) {
            SCOPED_TRACE(i);
            const Coded coded = EncodeFrame(coder, picture);
            ASSERT_TRUE(coded.ok);
            EXPECT_EQ(coder.GetFramesSinceKey(), c.framesSinceKey[i]);
            EXPECT_EQ(coded.header.keyFrame, c.framesSinceKey[i] == 0 ? 1 : 0);
        }
    }
}

// Grey 5 has luma 4 and grey 4 luma 3 (three truncated table look-ups), so against black
// 63 pixels of grey 5 and one of grey 4 differ by 255 in total, 64 of grey 5 by 256.
TEST(BlockFrameCodec, BlockChangesAbove255) {
    // Black goes first, so block 77 is compared against a reference of zero luma.
    CBlockFrameCodec coder;
    ASSERT_TRUE(EncodeFrame(coder, Black()).ok);
    Bytes picture = Black();
    FillBlock(picture, 77, 5);
    // 63 pixels of grey 5 (luma 4) and one of grey 4 (luma 3) give 63 x 4 + 3 = 255, which is not
    // above the threshold.
    SetPixel(picture, 77, 3, 4, 4);
    Coded c = EncodeFrame(coder, picture);
    EXPECT_EQ(c.header.codedHeight, 0) << "a total of 255 is no change";
    // Restoring the last pixel gives 64 x 4 = 256, one over the threshold. So block 77 alone is
    // coded, in a strip 8 rows tall.
    SetPixel(picture, 77, 3, 4, 5);
    c = EncodeFrame(coder, picture);
    EXPECT_EQ(c.header.keyFrame, 0);
    EXPECT_EQ(c.header.codedHeight, 8) << "a total of 256 is a change";
    EXPECT_TRUE(c.header.IsBlockSet(77));
    EXPECT_EQ(c.header.CountSetBlocks(), 1);
}

TEST(BlockFrameCodec, ManyChangedBlocksForceKeyFrames) {
    // 1049 changed blocks still code as a delta with a strip of 1049 x 8 = 8392 rows. At 1050 the
    // coder switches to a full key frame of 240 rows.
    for (int changedBlocks : {1049, 1050}) {
        SCOPED_TRACE(changedBlocks);
        CBlockFrameCodec coder, decoder;
        Bytes reference(kFrameBytes), output(kFrameBytes);
        // Every frame goes through the one decoder in order, so its reference follows the coder's.
        // The PSNR check at the end judges the last decoded picture.
        auto step = [&](const Bytes& picture) {
            const Coded c = EncodeFrame(coder, picture);
            EXPECT_TRUE(c.ok);
            EXPECT_TRUE(decoder.Decode(&c.header, 60, reference.data(), c.data.data(), static_cast<int>(c.data.size()),
                                       output.data()));
            return c;
        };
        step(Black());
        Bytes picture = Black();
        for (int b = 0; b < changedBlocks; ++b) FillBlock(picture, b, 255);
        const Coded c = step(picture);
        if (changedBlocks == 1049) {
            EXPECT_EQ(c.header.keyFrame, 0);
            EXPECT_EQ(c.header.codedHeight, 8392);
            EXPECT_EQ(coder.GetFramesSinceKey(), 1);
        } else {
            EXPECT_EQ(c.header.keyFrame, 1);
            EXPECT_EQ(c.header.codedHeight, 240);
            EXPECT_TRUE(c.header.HasFullMap());
            EXPECT_EQ(coder.GetFramesSinceKey(), 0);
            // A forced key frame is followed by one more key frame for the same picture, and only
            // the frame after that goes back to being a delta.
            EXPECT_EQ(step(picture).header.keyFrame, 1) << "the frame after a forced key frame is a key frame";
            EXPECT_EQ(step(picture).header.keyFrame, 0);
        }
        EXPECT_GT(Psnr(output, picture), 35.0);
    }
}

// The recorder's and the remote viewers' settings over 64 frames of moving content: every
// decoded picture stays close to its source, and the picture of the running decoder equals
// one rebuilt from the last key frame by a fresh decoder (as the recording readers do).
TEST(BlockFrameCodec, CoderAndDecoderStayInStep) {
    struct Case {
        int quality, interval;
        double psnrFloor;
    };
    for (const Case& k : {Case{75, 15, 29.0}, Case{50, 32, 28.0}}) {
        SCOPED_TRACE(k.quality);
        CBlockFrameCodec coder, decoder;
        coder.SetQuality(k.quality);
        // The default interval is already 15, so only the other case sets one.
        if (k.interval != 15) coder.SetKeyInterval(k.interval);
        Bytes reference(kFrameBytes), output(kFrameBytes);
        std::vector<Coded> sinceKey;
        int deltas = 0;
        for (int frame = 0; frame < 64; ++frame) {
            SCOPED_TRACE(frame);
            const Bytes picture = MakeScene(frame);
            Coded c = EncodeFrame(coder, picture);
            ASSERT_TRUE(c.ok);
            ASSERT_TRUE(decoder.Decode(&c.header, k.quality, reference.data(), c.data.data(),
                                       static_cast<int>(c.data.size()), output.data()));
            EXPECT_GT(Psnr(output, picture), k.psnrFloor);
            // A key frame starts a new run, so the list holds that key frame and the deltas since
            // it. Its length before the push must equal the coder's count.
            if (c.header.keyFrame == 1) {
                sinceKey.clear();
            } else {
                ++deltas;
                // Only the moving object and noise change, so a delta marks fewer than 240 blocks
                // (240 x 8 rows).
                EXPECT_LT(c.header.codedHeight, 240 * 8) << "moving object and noise only";
            }
            EXPECT_EQ(static_cast<int>(sinceKey.size()), coder.GetFramesSinceKey());
            sinceKey.push_back(std::move(c));
        }
        EXPECT_GT(deltas, 50);
        // A fresh decoder replays the run from the last key frame in its own buffers and must
        // reach the same picture. scratch holds its last output.
        CBlockFrameCodec rebuilder;
        Bytes rebuilt(kFrameBytes), scratch(kFrameBytes);
        for (const Coded& c : sinceKey) {
            ASSERT_TRUE(rebuilder.Decode(&c.header, k.quality, rebuilt.data(), c.data.data(),
                                         static_cast<int>(c.data.size()), scratch.data()));
        }
        EXPECT_EQ(rebuilt, output);
        EXPECT_EQ(scratch, output);
    }
}

// A valid delta frame, the decoder state before it, and what it must look like after.
struct DeltaFixture {
    Coded key, delta;
    // The fixture keeps the picture decoded from the key frame, so fresh decoders can be handed
    // the state the delta expects.
    Bytes reference = Bytes(kFrameBytes), output = Bytes(kFrameBytes);
    DeltaFixture() {
        CBlockFrameCodec coder, decoder;
        key = EncodeFrame(coder, MakeScene(10));
        delta = EncodeFrame(coder, MakeScene(12));
        EXPECT_TRUE(decoder.Decode(&key.header, 60, reference.data(), key.data.data(),
                                   static_cast<int>(key.data.size()), output.data()));
        EXPECT_EQ(delta.header.keyFrame, 0);
        // A strip taller than 16 rows means at least three marked blocks, so firstSet below finds
        // one.
        EXPECT_GT(delta.header.codedHeight, 16);
    }
};

TEST(BlockFrameCodec, RefusedFramesChangeNothing) {
    const DeltaFixture f;
    // Each scan stops only at a matching block, so it needs the fixture's delta to have one: a set
    // block for firstSet, a clear block for firstClear.
    auto firstSet = [](const FrameCodecHeader& h) {
        int b = 0;
        while (!h.IsBlockSet(b)) ++b;
        return b;
    };
    auto firstClear = [](const FrameCodecHeader& h) {
        int b = 0;
        while (h.IsBlockSet(b)) ++b;
        return b;
    };
    struct Case {
        const char* name;
        bool key;
        std::function<void(FrameCodecHeader&, Bytes&, int&)> damage;
    };
    // Each case damages one thing: a byte count that disagrees with the data, a negative or
    // unaligned height, a map whose marked count differs from height / 8, a height that matches
    // the map but outruns the stream, or a cut or garbled key picture.
    const Case cases[] = {
        {"byte count above the data", false, [](FrameCodecHeader&, Bytes&, int& size) { size -= 1; }},
        {"negative byte count", false, [](FrameCodecHeader& h, Bytes&, int&) { h.dataBytes = -4; }},
        {"negative coded height", false, [](FrameCodecHeader& h, Bytes&, int&) { h.codedHeight = -8; }},
        {"coded height not a multiple of 8", false, [](FrameCodecHeader& h, Bytes&, int&) { h.codedHeight += 4; }},
        {"coded height above the strip", false,
         [](FrameCodecHeader& h, Bytes&, int&) {
             std::memset(h.blockMap, 0xFF, sizeof h.blockMap);
             h.codedHeight = 9608;
         }},
        {"map with one block too many", false,
         [&](FrameCodecHeader& h, Bytes&, int&) { h.SetBlock(firstClear(h)); }},
        {"map with one block too few", false,
         [&](FrameCodecHeader& h, Bytes&, int&) {
             const int b = firstSet(h);
             // Clears bit b % 8 of byte b / 8, the bit order the maps use in the DIB test below.
             // The map now counts one block fewer than the height.
             h.blockMap[b / 8] &= static_cast<uint8_t>(~(1u << (b % 8)));
         }},
        {"strip taller than its stream", false,
         [&](FrameCodecHeader& h, Bytes&, int&) {
             h.SetBlock(firstClear(h));
             // Map and height agree again, but the data holds one block less than the strip now
             // claims.
             h.codedHeight += 8;
         }},
        {"strip cut short", false,
         [](FrameCodecHeader& h, Bytes&, int& size) { size = h.dataBytes = h.dataBytes / 2; }},
        {"key picture cut short", true,
         [](FrameCodecHeader& h, Bytes&, int& size) { size = h.dataBytes = h.dataBytes - 40; }},
        {"key picture with a garbled scan header", true,
         [](FrameCodecHeader&, Bytes& data, int&) {
             for (size_t i = 0; i + 1 < data.size(); ++i) {
                 // 0xFF 0xDA is the JPEG start-of-scan marker. Offset 4 from it skips the marker
                 // and its two-byte length.
                 if (data[i] == 0xFF && data[i + 1] == 0xDA) {
                     data[i + 4] = 9;  // component count
                     break;
                 }
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Coded& source = c.key ? f.key : f.delta;
        FrameCodecHeader header = source.header;
        Bytes data = source.data;
        int size = static_cast<int>(data.size());
        c.damage(header, data, size);
        // Output starts as 0x77 everywhere so any write shows. A refused frame must leave both
        // buffers exactly as they were.
        Bytes reference = f.reference, output(kFrameBytes, 0x77);
        CBlockFrameCodec decoder;
        EXPECT_FALSE(decoder.Decode(&header, 60, reference.data(), data.data(), size, output.data()));
        EXPECT_EQ(reference, f.reference);
        EXPECT_EQ(output, Bytes(kFrameBytes, 0x77));
    }
    // The undamaged frame decodes, with the output doubling as the reference.
    Bytes reference = f.reference;
    CBlockFrameCodec decoder;
    EXPECT_TRUE(decoder.Decode(&f.delta.header, 60, reference.data(), f.delta.data.data(),
                               static_cast<int>(f.delta.data.size()), reference.data()));
    EXPECT_NE(reference, f.reference);
}

// Truncations and flipped bits anywhere in the coded data: Decode fails or succeeds, never
// reads or writes out of bounds, and a failure changes nothing.
TEST(BlockFrameCodec, DamagedFramesFailCleanly) {
    const DeltaFixture f;
    CBlockFrameCodec decoder;
    Bytes reference(kFrameBytes), output(kFrameBytes);
    for (const Coded* source : {&f.delta, &f.key}) {
        const int size = static_cast<int>(source->data.size());
        // Every 37th byte of the key picture and every 3rd byte of the delta are tried.
        const int step = source == &f.key ? 37 : 3;
        auto tryDecode = [&](const FrameCodecHeader& header, const Bytes& data, int length) {
            // Each try restarts from the fixture's reference, so a decode that succeeds cannot
            // carry its picture into the next try.
            reference = f.reference;
            if (!decoder.Decode(&header, 60, reference.data(), data.data(), length, output.data())) {
                EXPECT_EQ(reference, f.reference);
                return false;
            }
            return true;
        };
        // Every cut must be refused, with the header's count set to match the cut.
        for (int length = 0; length < size; length += step) {
            FrameCodecHeader header = source->header;
            header.dataBytes = length;
            EXPECT_FALSE(tryDecode(header, source->data, length)) << "cut to " << length;
        }
        for (int offset = 0; offset < size; offset += step) {
            Bytes damaged = source->data;
            // The flipped bit varies with the offset (offset % 8). A damaged frame may still
            // decode, but if it is refused the reference must be untouched.
            damaged[static_cast<size_t>(offset)] ^= static_cast<uint8_t>(1u << (offset % 8));
            tryDecode(source->header, damaged, size);
        }
    }
}

TEST(BlockFrameCodec, FailedEncodeMakesTheNextFrameAKeyFrame) {
    CBlockFrameCodec coder, decoder;
    Bytes reference(kFrameBytes), output(kFrameBytes);
    auto decode = [&](const Coded& c) {
        return decoder.Decode(&c.header, 60, reference.data(), c.data.data(), static_cast<int>(c.data.size()),
                              output.data());
    };
    ASSERT_TRUE(decode(EncodeFrame(coder, MakeScene(0))));
    ASSERT_TRUE(decode(EncodeFrame(coder, MakeScene(4))));
    // Neither failed frame reaches the decoder: a delta frame, then the key frame after it.
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        // Capacity 100 cannot hold a frame. The first failure is a delta, and the failure makes
        // the next frame a key frame, which also fails; both report 0 bytes.
        const Coded failed = EncodeFrame(coder, MakeScene(20 + kind), 100);  // no room
        EXPECT_FALSE(failed.ok);
        EXPECT_EQ(failed.header.keyFrame, kind);
        EXPECT_EQ(failed.header.dataBytes, 0);
    }
    const Bytes last = MakeScene(22);
    // The key frame still owed comes at the next call, so a decoder that never saw the failed
    // frames recovers from it.
    const Coded recovered = EncodeFrame(coder, last);
    ASSERT_TRUE(recovered.ok);
    EXPECT_EQ(recovered.header.keyFrame, 1);
    EXPECT_EQ(coder.GetFramesSinceKey(), 0);
    ASSERT_TRUE(decode(recovered));
    EXPECT_GT(Psnr(output, last), 30.0);
    const Coded after = EncodeFrame(coder, MakeScene(23));
    EXPECT_EQ(after.header.keyFrame, 0);
    ASSERT_TRUE(decode(after));
    EXPECT_GT(Psnr(output, MakeScene(23)), 30.0);
}

}  // namespace

// The coder's luma is the motion detector's grey for every one of the 2^24 colours, by every
// way this processor has (the fast one takes 32 pixels at a time and the rest of a row one by
// one, so the rows here are of an odd length).
TEST(BlockLuma, EveryColourHasTheGreyOfTheWeightTablesByEveryPath) {
    // 333 = 10 x 32 + 13, so the 32-pixel path also runs its one-by-one tail on every row. 2^24
    // leaves 10 colours for the last row, all of them in the tail.
    constexpr int kRow = 333;
    std::vector<uint8_t> row(kRow * 3), luma(kRow);
    for (LumaPath path : {LumaPath::Tables, LumaPath::By32}) {
        // A path this processor lacks is skipped.
        if (!HasLumaPath(path)) continue;
        SCOPED_TRACE(static_cast<int>(path));
        for (uint32_t first = 0; first < (1u << 24); first += kRow) {
            const int pixels = static_cast<int>(std::min<uint32_t>(kRow, (1u << 24) - first));
            for (int x = 0; x < pixels; ++x) {
                const uint32_t colour = first + static_cast<uint32_t>(x);
                // Byte c of the pixel is byte c of the colour's number, lowest first, so the rows
                // cover each colour once.
                for (int c = 0; c < 3; ++c) row[static_cast<size_t>(x * 3 + c)] = static_cast<uint8_t>(colour >> (8 * c));
            }
            RowLumaBy(path, row.data(), pixels, luma.data());
            for (int x = 0; x < pixels; ++x)
                ASSERT_EQ(luma[static_cast<size_t>(x)], GreyOfPixel(&row[static_cast<size_t>(x) * 3])) << first + x;
        }
    }
}

TEST(BlockLuma, DifferenceIsTheSumOfAbsoluteDifferences) {
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        uint8_t a[64], b[64];
        int expected = 0;
        for (int i = 0; i < 64; ++i) {
            // The first rounds take the extremes: all 0 against all 255.
            a[i] = round == 0 ? 0 : static_cast<uint8_t>(random());
            b[i] = round == 0 ? 255 : static_cast<uint8_t>(random());
            expected += std::abs(a[i] - b[i]);
        }
        // Round 0 gives 64 x 255 = 16320, the largest possible sum. Both argument orders must give
        // the same result.
        ASSERT_EQ(BlockLumaDifference(a, b), expected) << round;
        ASSERT_EQ(BlockLumaDifference(b, a), expected) << round;
    }
}

// The blocks a delta frame marks are those whose per-pixel grey moved by more than 255 in
// all against the reference: checked against a plain model of the rule over pictures whose
// blocks take noise of strengths from none to far over the threshold, many near it.
TEST(BlockFrameCodec, DeltaFramesMarkTheBlocksThePlainRuleMarks) {
    std::mt19937 random(11);
    Bytes picture = MakeScene(0);
    CBlockFrameCodec coder;
    EncodeFrame(coder, picture);  // key frame: the model's reference is its luma
    std::vector<uint8_t> reference(kBlockCount * 64);
    const auto lumaOf = [](const Bytes& p, int block, int i) {
        const int top = (block / kBlocksAcross) * kBlockSize, left = (block % kBlocksAcross) * kBlockSize;
        return GreyOfPixel(p.data() + (top + i / 8) * kFrameRowBytes + (left + i % 8) * 3);
    };
    // The model's reference is the luma of the key picture, 64 values per block in row order.
    for (int b = 0; b < kBlockCount; ++b)
        for (int i = 0; i < 64; ++i) reference[static_cast<size_t>(b * 64 + i)] = lumaOf(picture, b, i);
    constexpr int kStrengths[] = {0, 3, 9, 14, 30};
    for (int round = 0; round < 4; ++round) {
        for (int b = 0; b < kBlockCount; ++b) {
            // Noise of strength s is uniform over -s..s on each byte and clamped to 0..255.
            // Strength 0 leaves a block unchanged.
            const int strength = kStrengths[random() % 5];
            const int top = (b / kBlocksAcross) * kBlockSize, left = (b % kBlocksAcross) * kBlockSize;
            for (int y = 0; y < kBlockSize; ++y)
                for (int x = 0; x < kBlockRowBytes; ++x) {
                    uint8_t& byte = picture[static_cast<size_t>((top + y) * kFrameRowBytes + left * 3 + x)];
                    const int noise = static_cast<int>(random() % static_cast<unsigned>(2 * strength + 1)) - strength;
                    byte = static_cast<uint8_t>(std::clamp(byte + noise, 0, 255));
                }
        }
        const Coded c = EncodeFrame(coder, picture);
        ASSERT_TRUE(c.ok);
        ASSERT_EQ(c.header.keyFrame, 0) << round;
        int changed = 0;
        for (int b = 0; b < kBlockCount; ++b) {
            int sum = 0;
            for (int i = 0; i < 64; ++i) sum += std::abs(lumaOf(picture, b, i) - reference[static_cast<size_t>(b * 64 + i)]);
            // The plain rule marks a block when its summed luma difference from the model's
            // reference exceeds kChangeThreshold.
            const bool marked = sum > CBlockFrameCodec::kChangeThreshold;
            ASSERT_EQ(c.header.IsBlockSet(b), marked) << "round " << round << " block " << b;
            if (!marked) continue;
            ++changed;
            // Only marked blocks take the new luma as their reference. The small drifts of an
            // unmarked block therefore add up against its old reference over the rounds, and the
            // coder must agree.
            for (int i = 0; i < 64; ++i) reference[static_cast<size_t>(b * 64 + i)] = lumaOf(picture, b, i);
        }
        // Marked blocks are stacked into the strip, kBlockSize rows each.
        EXPECT_EQ(c.header.codedHeight, changed * kBlockSize);
        EXPECT_GT(changed, 0) << round;
    }
}

TEST(BlockFrameCodec, BrightnessComputedBeforehandCodesTheSameBytes) {
    // Seven hundred and twenty frames of a moving scene with bursts of noise: key frames at
    // the interval, delta frames, empty deltas and key frames forced by a whole new picture.
    // A coder given each picture's brightness beforehand must produce exactly what a coder
    // that computes it itself produces, frame by frame.
    CBlockFrameCodec plain, given;
    for (CBlockFrameCodec* c : {&plain, &given}) {
        c->SetKeyInterval(32);
        c->SetQuality(50);
    }
    std::mt19937 random(11);
    Bytes noise(kFrameBytes);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(random());
    Bytes luma(CBlockFrameCodec::kPictureLumaBytes);
    Bytes a(kFrameBytes), b(kFrameBytes);
    int keys = 0, empty = 0;
    for (int frame = 0; frame < 720; ++frame) {
        // frame % 50 == 7 repeats the previous frame's scene, so it should code as an empty delta.
        // frame % 97 == 13 swaps in random bytes, which force a key frame.
        const bool still = frame % 50 == 7;  // the same picture again
        const Bytes picture = frame % 97 == 13 ? noise : MakeScene(still ? frame - 1 : frame, 320, 240, 0);
        FrameCodecHeader ha{}, hb{};
        int na = 0, nb = 0;
        ASSERT_TRUE(plain.Encode(&ha, picture.data(), a.data(), kFrameBytes, &na)) << frame;
        // The luma is computed separately and passed to the Encode overload that takes it.
        CBlockFrameCodec::ComputePictureLuma(picture.data(), luma.data());
        ASSERT_TRUE(given.Encode(&hb, picture.data(), luma.data(), b.data(), kFrameBytes, &nb)) << frame;
        // Headers are compared as raw bytes, so every field must match.
        ASSERT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0) << "header of frame " << frame;
        ASSERT_EQ(na, nb) << frame;
        ASSERT_EQ(std::memcmp(a.data(), b.data(), static_cast<size_t>(na)), 0) << "data of frame " << frame;
        keys += ha.keyFrame;
        empty += ha.keyFrame == 0 && na == 0;
    }
    // The sequence really went through every kind of frame.
    EXPECT_GT(keys, 20);
    // Interval 32 alone gives a key frame every 33 frames, 22 of them in 720 frames, so more than
    // 20 shows the cadence ran. A nonzero empty count shows the still frames coded as nothing.
    EXPECT_GT(empty, 0);
}

// The recorder of a remote site's frames codes the camera's bottom-up blue-green-red picture
// without turning it first: the frames must be the very bytes the top-down RGB picture gives,
// key frame and delta alike, with blocks at the picture's corners and edges.
TEST(BlockFrameCodec, ChangedBlocksOfADibCodeAsTheirTopDownRgbPicture) {
    const Bytes rgb = MakeScene(3);
    Bytes dib(kFrameBytes);
    // Row y of the top-down picture becomes row kFrameHeight - 1 - y of the DIB, and channel k
    // lands at 2 - k, so red, green, blue become blue, green, red.
    for (int y = 0; y < kFrameHeight; ++y)
        for (int x = 0; x < kFrameWidth; ++x)
            for (int k = 0; k < 3; ++k)
                dib[static_cast<size_t>((kFrameHeight - 1 - y) * kFrameRowBytes + x * 3 + 2 - k)] =
                    rgb[static_cast<size_t>(y * kFrameRowBytes + x * 3 + k)];
    CBlockFrameCodec fromRgb, fromDib;
    // Maps name the blocks to code directly. The second frame marks blocks at the corners and
    // edges.
    const std::vector<std::vector<int>> frames{
        {},  // the first frame: a key frame whatever the map says
        {0, 39, 40, 600, 1160, 1199},
        {7},
        {}};  // nothing changed
    for (size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE(f);
        Bytes map(kBlockMapBytes, 0);
        // Block b is bit b % 8 of map byte b / 8.
        for (int block : frames[f]) map[static_cast<size_t>(block / 8)] |= static_cast<uint8_t>(1u << (block % 8));
        FrameCodecHeader a{}, b{};
        Bytes outA(kFrameBytes), outB(kFrameBytes);
        int bytesA = -1, bytesB = -1;
        ASSERT_TRUE(fromRgb.EncodeChangedBlocks(&a, rgb.data(), map.data(), outA.data(), kFrameBytes, &bytesA));
        ASSERT_TRUE(fromDib.EncodeChangedDibBlocks(&b, dib.data(), map.data(), outB.data(), kFrameBytes, &bytesB));
        EXPECT_EQ(a.keyFrame, f == 0 ? 1 : 0);
        // The two coders must agree on the header byte for byte and on every coded byte.
        ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0);
        ASSERT_EQ(bytesA, bytesB);
        EXPECT_EQ(Bytes(outA.begin(), outA.begin() + bytesA), Bytes(outB.begin(), outB.begin() + bytesB));
    }
}

