#pragma once
// The console table plus one closing line per pair, the same in every benchmark program:
//   <name>: <ours> vs <baseline>: ratio X
// where X is our real time per iteration over the baseline's, both from this one run
// (below 1, ours is faster). A pair whose runs are missing (filtered out, skipped with an
// error) says "not measured" rather than vanishing.
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace kova_bench {

struct RatioPair {
    std::string name;      // what the ratio is about, e.g. "encode CJpegCodec"
    std::string ours;      // benchmark measured
    std::string baseline;  // benchmark it is measured against
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<RatioPair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        // One run, or the median of repetitions (a noisy moment moves it least); seconds, so
        // pairs may use different units.
        for (const Run& r : runs) {
            const bool use = r.run_type == Run::RT_Iteration || r.aggregate_name == "median";
            if (use && !r.error_occurred && r.iterations > 0)
                secondsPerIteration_[r.run_name.str()] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::ostream& out = GetOutputStream();
        for (const RatioPair& p : pairs_) {
            out << p.name << ": " << p.ours << " vs " << p.baseline << ": ";
            const auto ours = secondsPerIteration_.find(p.ours);
            const auto base = secondsPerIteration_.find(p.baseline);
            if (ours == secondsPerIteration_.end() || base == secondsPerIteration_.end() || base->second <= 0)
                out << "not measured\n";
            else
                out << "ratio " << ours->second / base->second << "\n";
        }
    }

private:
    std::vector<RatioPair> pairs_;
    std::map<std::string, double> secondsPerIteration_;
};

// main() of a benchmark program: runs what the command line selects and prints `pairs`.
inline int RunWithRatios(int argc, char** argv, std::vector<RatioPair> pairs) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

}  // namespace kova_bench
