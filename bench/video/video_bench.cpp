// Time per 640x480 frame of each kind of compressor: the plain encode (conversion from
// 24-bit frames and libavcodec's encoder, no file) is the baseline of the writer, which adds
// the AVI file around the same packets. Then the resident set over a long file, which must
// stay flat: the writer holds a few frames at most, whatever the length.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/resident_memory.h"
#include "platform/video/video_writer.h"
#include "video_probe.h"

namespace {

using video_test::Bytes;

constexpr int kPictures = 8;
// The writer starts a new file after this many frames, so the disk does not fill.
constexpr int kFramesPerFile = 500;
const char* const kEncoders[] = {"mjpeg", "mpeg4", "libx264", "ffv1", "rawvideo"};

bool Smoke() { return std::getenv("KOVA_BENCH_SMOKE") != nullptr; }

const std::vector<Bytes>& Pictures() {
    static const std::vector<Bytes> pictures = [] {
        std::vector<Bytes> p;
        for (int i = 0; i < kPictures; ++i) p.push_back(video_test::FlipRows(video_test::MakePicture(i), 640, 480));
        return p;
    }();
    return pictures;
}

std::string BenchFile() {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kova-video-bench-" + std::to_string(getpid()) + ".avi";
}

plat::VideoCompressor Compressor(const char* encoder) { return plat::VideoCompressor{encoder, 7500, 15}; }

// Both measurements start afresh every kFramesPerFile frames, the opening and the first
// frame (where some encoders build their tables) left out of the time: what is measured is
// the steady cost of a frame.
void BM_Encode(benchmark::State& state, const char* encoder) {
    plat::VideoEncoder e;
    size_t bytes = 0;
    const plat::VideoEncoder::PacketSink sink = [&](const uint8_t*, size_t size, bool) {
        bytes += size;
        return true;
    };
    const auto encode = [&](int i) {
        const Bytes& p = Pictures()[static_cast<size_t>(i % kPictures)];
        return e.Encode(p.data(), p.size(), plat::RowOrder::BottomUp, sink);
    };
    int i = 0;
    for (auto _ : state) {
        if (i % kFramesPerFile == 0) {
            state.PauseTiming();
            const bool opened = e.Open(plat::VideoStreamFormat{}, Compressor(encoder)) && encode(i);
            state.ResumeTiming();
            if (!opened) {
                state.SkipWithError(e.LastError().c_str());
                break;
            }
        }
        if (!encode(++i)) state.SkipWithError(e.LastError().c_str());
    }
    state.counters["bytes per frame"] = benchmark::Counter(static_cast<double>(bytes) / std::max(1, i));
}

void BM_Write(benchmark::State& state, const char* encoder) {
    const std::string path = BenchFile();
    plat::VideoWriter w;
    const auto write = [&](int i) {
        const Bytes& p = Pictures()[static_cast<size_t>(i % kPictures)];
        return w.WriteFrame(p.data(), p.size(), plat::RowOrder::BottomUp);
    };
    int i = 0;
    for (auto _ : state) {
        if (i % kFramesPerFile == 0) {
            state.PauseTiming();
            w.Close();
            const bool opened = w.Open(path, plat::VideoStreamFormat{}, Compressor(encoder)) && write(i);
            state.ResumeTiming();
            if (!opened) {
                state.SkipWithError(w.LastError().c_str());
                break;
            }
        }
        if (!write(++i)) state.SkipWithError(w.LastError().c_str());
    }
    w.Close();
    unlink(path.c_str());
}

// A long Motion JPEG file in one piece: the resident set after the first hundred frames and
// at the end; printed, not timed.
void BM_LongFileMemory(benchmark::State& state) {
    const int frames = Smoke() ? 300 : 20000;
    const std::string path = BenchFile();
    for (auto _ : state) {
        plat::VideoWriter w;
        if (!w.Open(path, plat::VideoStreamFormat{}, Compressor("mjpeg"))) {
            state.SkipWithError(w.LastError().c_str());
            break;
        }
        double early = 0;
        for (int i = 0; i < frames; ++i) {
            const Bytes& p = Pictures()[static_cast<size_t>(i % kPictures)];
            if (!w.WriteFrame(p.data(), p.size(), plat::RowOrder::BottomUp)) {
                state.SkipWithError(w.LastError().c_str());
                break;
            }
            if (i == 99) early = kova_bench::ResidentBytes();
        }
        const double late = kova_bench::ResidentBytes();
        w.Close();
        state.counters["MB resident after 100"] = early / 1e6;
        state.counters["MB resident at end"] = late / 1e6;
        std::printf("resident memory writing %d frames: %.1f MB after 100 frames, %.1f MB at the end (growth %.1f MB)\n",
                    frames, early / 1e6, late / 1e6, (late - early) / 1e6);
    }
    unlink(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<kova_bench::RatioPair> pairs;
    for (const char* e : kEncoders) {
        if (!plat::FindAviVideoEncoder(e)) continue;
        benchmark::RegisterBenchmark((std::string("encode/") + e).c_str(), BM_Encode, e)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((std::string("write/") + e).c_str(), BM_Write, e)->Unit(benchmark::kMillisecond);
        pairs.push_back({std::string("writer against a plain encode, ") + e, std::string("write/") + e,
                         std::string("encode/") + e});
    }
    benchmark::RegisterBenchmark("long file memory", BM_LongFileMemory)->Iterations(1)->Unit(benchmark::kMillisecond);
    return kova_bench::RunWithRatios(argc, argv, std::move(pairs));
}
