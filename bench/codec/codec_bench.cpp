// Time per 320x240 frame of the JPEG wrapper and the block frame codec against plain libjpeg
// (complete streams with tables, the same quality and the same fast DCT) on the same
// camera-like frames: fixed scenery, one moving object, light sensor noise.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/codec/block_frame_codec.h"
#include "lib/codec/jpeg_codec.h"
#include "tests/codec/codec_fixtures.h"

namespace {

using codec_fixtures::Bytes;
using codec_fixtures::PlainJpeg;

// One quality for every coder, plain libjpeg included, and for the block decoder, so the ratios
// compare like with like.
constexpr int kQuality = 75;
// Benchmarks step through the frames with i++ % kFrames, wrapping after frame 63.
constexpr int kFrames = 64;
// The same value goes to CJpegCodec's Compress and Decompress.
constexpr int kRgb = 2;

// The function-local static is built on the first call only, through the lambda, and later calls
// return the same frames.
const std::vector<Bytes>& Frames() {
    static const std::vector<Bytes> frames = [] {
        std::vector<Bytes> f;
        for (int i = 0; i < kFrames; ++i) f.push_back(codec_fixtures::MakeScene(i));
        return f;
    }();
    return frames;
}

// The block decoder needs the header that Encode filled in as well as the bytes, so the two are
// kept together.
struct BlockFrame {
    FrameCodecHeader header;
    Bytes data;
};

// The frames coded once by each coder, for the decoding benchmarks. The block codec's run
// starts with a key frame, so it can be decoded round and round.
struct Coded {
    std::vector<Bytes> plain, ours;
    std::vector<BlockFrame> blocks;
};

// Each frame is coded once by each of the three coders, in frame order. One CBlockFrameCodec codes
// the whole run, so its frames follow one another as a single sequence.
const Coded& CodedFrames() {
    static const Coded coded = [] {
        Coded c;
        CJpegCodec jpeg;
        CBlockFrameCodec coder;
        coder.SetQuality(kQuality);
        for (const Bytes& frame : Frames()) {
            Bytes plain;
            // Compress returns the stream's length, and the resize trims plain to it.
            plain.resize(PlainJpeg::Compress(frame.data(), 320, 240, kQuality, plain));
            c.plain.push_back(plain);
            Bytes ours(kFrameBytes);
            int bytes = 0;
            // The output is given a whole frame's size as capacity; bytes receives the length
            // written, and the next line trims ours to it.
            jpeg.Compress(320, 240, kQuality, frame.data(), ours.data(), kFrameBytes, &bytes, kRgb);
            ours.resize(static_cast<size_t>(bytes));
            c.ours.push_back(ours);
            // b{} zeroes the header before Encode fills it.
            BlockFrame b{};
            b.data.resize(kFrameBytes);
            coder.Encode(&b.header, frame.data(), b.data.data(), kFrameBytes, &bytes);
            b.data.resize(static_cast<size_t>(bytes));
            c.blocks.push_back(b);
        }
        return c;
    }();
    return coded;
}

// Each benchmark takes the frames before its timed loop: the first call builds them.
void BM_EncodePlainLibjpeg(benchmark::State& state) {
    // The reference to the shared frames is taken outside the loop, so building them is not timed.
    const std::vector<Bytes>& frames = Frames();
    Bytes out(kFrameBytes);
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PlainJpeg::Compress(frames[i++ % kFrames].data(), 320, 240, kQuality, out));
    }
}

void BM_EncodeJpegCodec(benchmark::State& state) {
    const std::vector<Bytes>& frames = Frames();
    CJpegCodec codec;
    Bytes out(kFrameBytes);
    size_t i = 0;
    for (auto _ : state) {
        int bytes = 0;
        codec.Compress(320, 240, kQuality, frames[i++ % kFrames].data(), out.data(), kFrameBytes, &bytes, kRgb);
        benchmark::DoNotOptimize(bytes);
    }
}

// One coder and one header serve every iteration, so the timing covers the coder's run of frames
// in sequence, key and delta frames alike.
void BM_EncodeBlockFrameCodec(benchmark::State& state) {
    const std::vector<Bytes>& frames = Frames();
    CBlockFrameCodec coder;
    coder.SetQuality(kQuality);
    Bytes out(kFrameBytes);
    FrameCodecHeader header{};
    size_t i = 0;
    for (auto _ : state) {
        int bytes = 0;
        coder.Encode(&header, frames[i++ % kFrames].data(), out.data(), kFrameBytes, &bytes);
        benchmark::DoNotOptimize(bytes);
    }
}

// Streams are decoded in frame order, wrapping at kFrames, into one reused picture buffer.
void BM_DecodePlainLibjpeg(benchmark::State& state) {
    const Coded& coded = CodedFrames();
    Bytes picture(kFrameBytes);
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& stream = coded.plain[i++ % kFrames];
        PlainJpeg::Decompress(stream.data(), stream.size(), picture);
        benchmark::DoNotOptimize(picture.data());
    }
}

void BM_DecodeJpegCodec(benchmark::State& state) {
    const Coded& coded = CodedFrames();
    CJpegCodec codec;
    Bytes picture(kFrameBytes);
    size_t i = 0;
    for (auto _ : state) {
        const Bytes& stream = coded.ours[i++ % kFrames];
        // kQuality and kRgb are the values the streams were coded with in CodedFrames.
        codec.Decompress(320, 240, kQuality, stream.data(), static_cast<int>(stream.size()), picture.data(),
                         kFrameBytes, nullptr, kRgb);
        benchmark::DoNotOptimize(picture.data());
    }
}

// One decoder serves every iteration, taking the frames in the order they were coded; reference
// and picture are separate buffers of one frame each.
void BM_DecodeBlockFrameCodec(benchmark::State& state) {
    const Coded& coded = CodedFrames();
    CBlockFrameCodec decoder;
    Bytes reference(kFrameBytes), picture(kFrameBytes);
    size_t i = 0;
    for (auto _ : state) {
        const BlockFrame& frame = coded.blocks[i++ % kFrames];
        decoder.Decode(&frame.header, kQuality, reference.data(), frame.data.data(),
                       static_cast<int>(frame.data.size()), picture.data());
        benchmark::DoNotOptimize(picture.data());
    }
}

// Registration names must match the names main gives RunWithRatios.
BENCHMARK(BM_EncodePlainLibjpeg);
BENCHMARK(BM_EncodeJpegCodec);
BENCHMARK(BM_EncodeBlockFrameCodec);
BENCHMARK(BM_DecodePlainLibjpeg);
BENCHMARK(BM_DecodeJpegCodec);
BENCHMARK(BM_DecodeBlockFrameCodec);

}  // namespace

int main(int argc, char** argv) {
    // All four entries divide by plain libjpeg in the same direction, encode by encode and decode
    // by decode.
    return kova_bench::RunWithRatios(
        argc, argv,
        {{"encode CJpegCodec (abbreviated stream)", "BM_EncodeJpegCodec", "BM_EncodePlainLibjpeg"},
         {"encode CBlockFrameCodec (key and delta)", "BM_EncodeBlockFrameCodec", "BM_EncodePlainLibjpeg"},
         {"decode CJpegCodec (abbreviated stream)", "BM_DecodeJpegCodec", "BM_DecodePlainLibjpeg"},
         {"decode CBlockFrameCodec (key and delta)", "BM_DecodeBlockFrameCodec", "BM_DecodePlainLibjpeg"}});
}
