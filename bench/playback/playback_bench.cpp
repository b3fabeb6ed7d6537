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

#include "bench/support/ratio_reporter.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_reader.h"
#include "tests/dayfiles/recording_maker.h"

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

}  // namespace

BENCHMARK(BM_ForwardPlayback)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BackwardRebuildFromKey)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    // Both play every frame of the same recording once per iteration, so this is per frame too.
    return kova_bench::RunWithRatios(argc, argv,
                                     {{"forward playback/rebuild from key", "BM_ForwardPlayback", "BM_BackwardRebuildFromKey"}});
}
