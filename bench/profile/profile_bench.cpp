// Start-up reads of a large profile (5,000 values in 500 sections, as a server with many
// users and web camera flags might hold) against the baseline of reading the same file's
// bytes once per value: with the parse kept, a value costs a stat and two look-ups, so the
// ratio stays well below 1 however many values the profile holds.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/support/ratio_reporter.h"
#include "platform/profile/profile.h"

namespace {

constexpr int kValues = 5000;

std::string Name(char prefix, int n) {
    std::string s(1, prefix);
    s += std::to_string(n);
    return s;
}

// The profile file, written once under a private config root.
const plat::Profile& BigProfile() {
    static const plat::Profile* profile = [] {
        const std::string root = std::filesystem::temp_directory_path() / ("kova-profile-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(root);
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        auto* p = new plat::Profile("KOVA");
        p->WriteInt("", "UserNumber", 0);
        std::ofstream out(p->path(), std::ios::trunc);
        for (int i = 0; i < kValues; ++i)
            out << '[' << Name('S', i / 10) << "]\n" << Name('V', i) << "=int:" << i << '\n';
        return p;
    }();
    return *profile;
}

// Baseline: the bytes of the file, read once per value.
void BM_ReadFileBytesPerValue(benchmark::State& state) {
    const plat::Profile& p = BigProfile();
    char buf[65536];
    for (auto _ : state) {
        size_t total = 0;
        for (int i = 0; i < kValues; ++i) {
            const int fd = ::open(p.path().c_str(), O_RDONLY | O_CLOEXEC);
            ssize_t n;
            while ((n = ::read(fd, buf, sizeof buf)) > 0) total += static_cast<size_t>(n);
            ::close(fd);
        }
        benchmark::DoNotOptimize(total);
    }
}

void BM_GetEveryValue(benchmark::State& state) {
    const plat::Profile& p = BigProfile();
    for (auto _ : state) {
        long sum = 0;
        for (int i = 0; i < kValues; ++i) sum += p.GetInt(Name('S', i / 10), Name('V', i), 0);
        if (sum != static_cast<long>(kValues) * (kValues - 1) / 2) state.SkipWithError("wrong values");
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_ReadFileBytesPerValue)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetEveryValue)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const int rc = kova_bench::RunWithRatios(argc, argv,
                                             {{"5,000 profile values kept/read per value", "BM_GetEveryValue",
                                               "BM_ReadFileBytesPerValue"}});
    std::filesystem::remove_all(std::filesystem::path(BigProfile().path()).parent_path().parent_path());
    return rc;
}
