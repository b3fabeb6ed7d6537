// Playback cost per frame of a QD20 day file. Forward playback reads frame k right after
// frame k - 1, so the reader decodes only record k; the baseline plays the same frames
// backwards, where every frame is rebuilt from its key frame (what each frame cost before
// the reader kept its last picture). Prints the ratio of the two.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "server/core/day_file_name.h"
#include "server/core/qd20_reader.h"
#include "tests/core_dayfile/recording_maker.h"

namespace {

struct Recording {
    std::string dir;
    std::string path;
    int frames = 0;
    ~Recording() {
        std::remove(path.c_str());
        std::remove(dayfile::IndexFilePath(path).c_str());
        std::remove(dir.c_str());
    }
};

const Recording& TheRecording() {
    static std::unique_ptr<Recording> r = [] {
        auto rec = std::make_unique<Recording>();
        const char* tmp = std::getenv("TMPDIR");
        std::string templ = std::string(tmp && *tmp ? tmp : "/tmp") + "/kova-bench.XXXXXX";
        if (!mkdtemp(templ.data())) std::abort();
        rec->dir = templ;
        rec->path = rec->dir + "/20040906(CH1).QDR";
        // The recorder's key interval gives groups of 16 frames.
        rec->frames = std::getenv("KOVA_BENCH_SMOKE") ? 32 : 160;
        if (!kova_test::MakeRecording(rec->path, rec->frames, rec->frames)) std::abort();
        return rec;
    }();
    return *r;
}

double g_forwardNs = 0, g_backwardNs = 0;

void Play(benchmark::State& state, bool forward) {
    const Recording& rec = TheRecording();
    CQd20Reader reader;
    if (!reader.Open(rec.path)) {
        state.SkipWithError("cannot open the recording");
        return;
    }
    std::vector<uint8_t> picture(kFrameBytes);
    int64_t frames = 0;
    for (auto _ : state) {
        for (int i = 0; i < rec.frames; ++i) {
            int k = forward ? i : rec.frames - 1 - i;
            if (reader.ReadFrame(k, nullptr, picture.data()) != 1 || !reader.PictureDecoded()) {
                state.SkipWithError("frame did not decode");
                return;
            }
            benchmark::DoNotOptimize(picture.data());
        }
        frames += rec.frames;
    }
    state.SetItemsProcessed(frames);
    state.counters["frames"] = static_cast<double>(frames);
}

void BM_ForwardPlayback(benchmark::State& state) { Play(state, true); }
void BM_BackwardRebuildFromKey(benchmark::State& state) { Play(state, false); }

// Captures the per-frame time of each run so the ratio can be printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find("frames");
            if (it == run.counters.end() || it->second.value <= 0) continue;
            double ns = run.real_accumulated_time * 1e9 / it->second.value;
            if (run.benchmark_name().find("Forward") != std::string::npos) g_forwardNs = ns;
            if (run.benchmark_name().find("Backward") != std::string::npos) g_backwardNs = ns;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

}  // namespace

BENCHMARK(BM_ForwardPlayback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackwardRebuildFromKey)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (g_forwardNs > 0 && g_backwardNs > 0)
        std::printf("forward playback: %.1f us/frame, rebuild from key: %.1f us/frame, ratio %.2fx\n",
                    g_forwardNs / 1000, g_backwardNs / 1000, g_backwardNs / g_forwardNs);
    benchmark::Shutdown();
    return 0;
}
