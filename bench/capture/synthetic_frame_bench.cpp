// Cost of one synthetic camera frame (noise over the still scene, caption and clock, and a
// passer-by in view) against the baseline every frame pays anyway: one plain copy of its
// 230,400 bytes. A running device takes its frames from NextFrame, which redraws only what
// changed; its arm walks half a minute of the camera's frames, a passer-by's crossing
// among them, as a running device shows them. The ratios to the copy are printed
// after the table.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "platform/capture/synthetic_camera.h"

namespace {

double TimeWithMover(const plat::SyntheticCamera& camera, bool visible) {
    for (double t = 1000; t < 1100; t += 0.1)
        if (camera.MoverVisible(t) == visible) return t;
    return 1000;
}

void BM_PlainCopy(benchmark::State& state) {
    std::vector<uint8_t> src(plat::kCaptureFrameBytes, 0x55), dst(plat::kCaptureFrameBytes);
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), dst.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * plat::kCaptureFrameBytes);
}

void RenderFrames(benchmark::State& state, bool mover) {
    plat::SyntheticCamera camera(1, 0, 0);  // the car park: the passer-by is a car
    std::vector<uint8_t> frame(plat::kCaptureFrameBytes);
    const double t = TimeWithMover(camera, mover);
    uint32_t noise = 1;
    for (auto _ : state) {
        noise = noise * 1664525u + 1013904223u;
        camera.Render(frame.data(), t, "2026-01-02 03:04:05", noise);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * plat::kCaptureFrameBytes);
}

void BM_SyntheticStill(benchmark::State& state) { RenderFrames(state, false); }

// Frames 1/15 s apart for half a minute from one second before the passer-by comes, over
// and over.
void BM_SyntheticRunning(benchmark::State& state) {
    plat::SyntheticCamera camera(1, 0, 0);
    double entry = TimeWithMover(camera, true);
    while (camera.MoverVisible(entry - 0.05)) entry -= 0.05;
    const double span = 30.0;
    uint32_t noise = 1;
    long frame = 0;
    for (auto _ : state) {
        noise = noise * 1664525u + 1013904223u;
        const double t = entry - 1.0 + std::fmod(static_cast<double>(frame++) / 15.0, span);
        benchmark::DoNotOptimize(camera.NextFrame(t, "2026-01-02 03:04:05", noise));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * plat::kCaptureFrameBytes);
}
void BM_SyntheticWithMover(benchmark::State& state) { RenderFrames(state, true); }

BENCHMARK(BM_PlainCopy);
BENCHMARK(BM_SyntheticStill);
BENCHMARK(BM_SyntheticWithMover);
BENCHMARK(BM_SyntheticRunning);

}  // namespace

int main(int argc, char** argv) {
    return kova_bench::RunWithRatios(argc, argv, {{"still frame/copy", "BM_SyntheticStill", "BM_PlainCopy"},
                                                  {"frame with mover/copy", "BM_SyntheticWithMover", "BM_PlainCopy"},
                                                  {"running frame/copy", "BM_SyntheticRunning", "BM_PlainCopy"}});
}
