// One motion check that measures all 400 cells, against the grey conversion alone (the
// part of a check that cannot be avoided).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/ratio_reporter.h"
#include "lib/pictures/image_helpers.h"
#include "lib/models/motion_rule_set.h"

namespace {

std::vector<uint8_t> NoisyFrame() {
    std::vector<uint8_t> frame(CMotionRuleSet::kFrameBytes);
    uint32_t x = 12345;
    for (uint8_t& b : frame) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>((x >> 16) % 160);  // never the capture test pattern
    }
    return frame;
}

void BM_GreyConversion(benchmark::State& state) {
    const std::vector<uint8_t> frame = NoisyFrame();
    std::vector<uint8_t> grey(CMotionRuleSet::kWidth * CMotionRuleSet::kHeight);
    for (auto _ : state) {
        RgbToGrey(CMotionRuleSet::kWidth, CMotionRuleSet::kHeight, frame.data(), grey.data());
        benchmark::DoNotOptimize(grey.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GreyConversion);

void BM_MotionCheck400Cells(benchmark::State& state) {
    const std::vector<uint8_t> frame = NoisyFrame();
    CMotionRuleSet set;
    std::vector<MotionCell> all;
    for (int r = 0; r < CMotionRuleSet::kGridSize; ++r)
        for (int c = 0; c < CMotionRuleSet::kGridSize; ++c) all.push_back({c, r});
    set.AddRegion(0, 50, all);
    set.AddRule(MotionRule::kOr, {0});
    set.SetFrameSource(frame.data());
    int tick = 0;
    set.Process(tick += 1000);  // after this the picture repeats: no cell changes, so every cell is measured
    for (auto _ : state) benchmark::DoNotOptimize(set.Process(tick += 1000));
}
BENCHMARK(BM_MotionCheck400Cells);

}  // namespace

int main(int argc, char** argv) {
    return kova_bench::RunWithRatios(argc, argv, {{"motion check/grey conversion", "BM_MotionCheck400Cells", "BM_GreyConversion"}});
}
