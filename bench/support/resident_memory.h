#pragma once
// The process's resident set now, for benchmarks that show memory staying flat over a long run.
#include <unistd.h>

#include <cstdio>

namespace kova_bench {

inline double ResidentBytes() {
    long pages = 0, rss = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &rss) != 2) rss = 0;
        std::fclose(f);
    }
    return static_cast<double>(rss) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

}  // namespace kova_bench
