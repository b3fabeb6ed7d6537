// libFuzzer calls LLVMFuzzerInitialize before anything else; with KOVA_FUZZ_WRITE_SEEDS set
// to a folder the target writes its seeds there (seed-1, seed-2 ...) and ends.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/seed_writer.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = std::getenv("KOVA_FUZZ_WRITE_SEEDS");
    if (folder == nullptr || *folder == '\0') return 0;
    int n = 0;
    for (const FuzzSeed& seed : FuzzSeeds()) {
        const std::string path = std::string(folder) + "/seed-" + std::to_string(++n);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr || std::fwrite(seed.data(), 1, seed.size(), f) != seed.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write the seed %s\n", path.c_str());
            std::exit(1);
        }
    }
    std::exit(0);
}
