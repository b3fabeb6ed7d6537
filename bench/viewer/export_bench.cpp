// The viewer's AVI export, each against a baseline of the same run:
// - exporting a recording's frames (read, decode, enlarge to 640x480 with the caption, encode
//   with Motion JPEG, write the file) per frame, against the reader's decode of the same
//   frames alone, and against the parts done one after the other without the file;
// - the resident memory over an export of 20,000 frames, which must stay flat.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <QtGui/QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/resident_memory.h"
#include "lib/dayfiles/qd20_reader.h"
#include "platform/video/video_encoder.h"
#include "platform/video/video_writer.h"
#include "tests/dayfiles/recording_maker.h"
#include "viewer/commands/avi_frames.h"
#include "viewer/commands/pane_snapshot.h"

namespace {

bool Smoke() { return std::getenv("KOVA_BENCH_SMOKE") != nullptr; }

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// A recording of real pictures, as the recorder writes it (a key frame every 16).
const std::string& Recording() {
    static const std::string path = [] {
        const std::string p = TempFolder() + "/kova-export-bench-" + std::to_string(getpid()) + "(CH1).QDR";
        if (!kova_test::MakeRecording(p, Smoke() ? 16 : 64, 16)) std::abort();
        return p;
    }();
    return path;
}

std::string OutputFile() { return TempFolder() + "/kova-export-bench-" + std::to_string(getpid()) + ".avi"; }

const plat::VideoCompressor kMotionJpeg{"mjpeg", 7500, 15};

// The whole recording exported per iteration; the file opened and closed outside the time.
void BM_Export(benchmark::State& state) {
    CQd20Reader reader;
    if (!reader.Open(Recording())) {
        state.SkipWithError("no recording");
        return;
    }
    const int frames = reader.GetFrameCount();
    const std::string out = OutputFile();
    for (auto _ : state) {
        state.PauseTiming();
        plat::VideoWriter writer;
        const bool opened = writer.Open(out, plat::VideoStreamFormat{}, kMotionJpeg);
        state.ResumeTiming();
        if (!opened || WriteAviFrames(reader, 0, frames, "CH1", writer, nullptr) != AviFramesEnd::kDone) {
            state.SkipWithError("the export failed");
            break;
        }
        state.PauseTiming();
        writer.Close();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * frames);
    unlink(out.c_str());
}

// The reader's sequential decode of the same frames.
void BM_DecodeAlone(benchmark::State& state) {
    CQd20Reader reader;
    reader.Open(Recording());
    const int frames = reader.GetFrameCount();
    std::vector<uint8_t> picture(320 * 240 * 3);
    FrameInfo info{};
    for (auto _ : state) {
        for (int k = 0; k < frames; ++k) reader.ReadFrame(k, &info, picture.data());
        benchmark::DoNotOptimize(picture.data());
    }
    state.SetItemsProcessed(state.iterations() * frames);
}

// The parts one after the other: decode, enlarge with the caption, encode (no file).
void BM_PartsAlone(benchmark::State& state) {
    CQd20Reader reader;
    reader.Open(Recording());
    const int frames = reader.GetFrameCount();
    std::vector<uint8_t> picture(320 * 240 * 3);
    FrameInfo info{};
    size_t bytes = 0;
    const plat::VideoEncoder::PacketSink sink = [&](const uint8_t*, size_t size, bool) {
        bytes += size;
        return true;
    };
    for (auto _ : state) {
        state.PauseTiming();
        plat::VideoEncoder encoder;
        const bool opened = encoder.Open(plat::VideoStreamFormat{}, kMotionJpeg);
        state.ResumeTiming();
        if (!opened) {
            state.SkipWithError(encoder.LastError().c_str());
            break;
        }
        for (int k = 0; k < frames; ++k) {
            reader.ReadFrame(k, &info, picture.data());
            const std::vector<uint8_t> frame =
                RenderPanePicture(picture.data(), info.width, info.height, AviFrameCaption(info.time, "CH1"));
            encoder.Encode(frame.data(), frame.size(), plat::RowOrder::BottomUp, sink);
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.SetItemsProcessed(state.iterations() * frames);
}

// One export of 20,000 frames (the recording again and again into one file): the resident
// set after the first hundred frames and at the end; printed, not timed.
void BM_ExportMemory(benchmark::State& state) {
    const int total = Smoke() ? 300 : 20000;
    CQd20Reader reader;
    reader.Open(Recording());
    const int frames = reader.GetFrameCount();
    const std::string out = OutputFile();
    for (auto _ : state) {
        plat::VideoWriter writer;
        if (!writer.Open(out, plat::VideoStreamFormat{}, kMotionJpeg)) {
            state.SkipWithError(writer.LastError().c_str());
            break;
        }
        int written = 0;
        double early = 0;
        while (written < total) {
            const int before = written;
            const AviFramesEnd end = WriteAviFrames(reader, 0, frames, "CH1", writer, [&](int n) {
                if (before + n == 100) early = kova_bench::ResidentBytes();
                return before + n < total;
            });
            written = before + frames;
            if (end == AviFramesEnd::kWriteFailed) {
                state.SkipWithError(writer.LastError().c_str());
                break;
            }
        }
        const double late = kova_bench::ResidentBytes();
        writer.Close();
        state.counters["MB resident after 100"] = early / 1e6;
        state.counters["MB resident at end"] = late / 1e6;
        std::printf("resident memory exporting %d frames: %.1f MB after 100 frames, %.1f MB at the end (growth %.1f MB)\n",
                    total, early / 1e6, late / 1e6, (late - early) / 1e6);
    }
    unlink(out.c_str());
}

}  // namespace

BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    const int status = kova_bench::RunWithRatios(
        argc, argv,
        {{"export per frame/decode alone", "BM_Export", "BM_DecodeAlone"},
         {"export per frame/its parts alone", "BM_Export", "BM_PartsAlone"}});
    unlink(Recording().c_str());
    return status;
}
