// The core's fields of the configuration file (after the channel set's part): the
// administrator password, the protected operations, the announcement settings, the public
// address and the program's switches. What the parse takes the writer must write back, and
// that rewrite must parse to the same bytes again, or every save would change the file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "fuzz/core_seeds.h"
#include "fuzz/seed_writer.h"
#include "lib/persistence/blob.h"
#include "server/core/core_settings.h"

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (const CoreFileValues& v : SampleCores()) {
        const std::optional<FuzzSeed> seed = WriteCore(v);
        if (!seed) std::abort();
        seeds.push_back(*seed);
    }
    return seeds;
}

namespace {

// Parses `bytes` whole; the rewrite of what it took, or nothing when refused.
std::optional<FuzzSeed> ParseAndRewrite(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    CoreFileValues v;
    if (!ParseCoreFields(in, v)) return std::nullopt;
    if (!in.ok() || in.offset() > size) std::abort();
    const std::optional<FuzzSeed> rewritten = WriteCore(v);
    // The parse bounds every text the writer bounds: what was read can be written.
    if (!rewritten) std::abort();
    return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QuietPasswordLog();
    const std::optional<FuzzSeed> first = ParseAndRewrite(data, size);
    if (!first) return 0;
    const std::optional<FuzzSeed> second = ParseAndRewrite(first->data(), first->size());
    if (!second || *second != *first) std::abort();
    return 0;
}
