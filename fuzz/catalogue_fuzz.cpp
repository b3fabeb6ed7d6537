// The client's reading of the TCP 81 recording list: bytes from a hostile server, in pieces
// of any size. The names of a list it takes must lie within the 8,192 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "lib/protocol/catalogue_protocol.h"

using command_protocol::CatalogueGatherer;

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (const std::vector<std::string>& names : {std::vector<std::string>{}, {"Gate_20261215.qd2", "Door"}}) {
        std::vector<uint8_t> reply(command_protocol::kMaxReplyBytes);
        reply.resize(command_protocol::BuildCatalogue(names, reply.data()));
        FuzzSeed seed = {5};
        seed.insert(seed.end(), reply.begin(), reply.end());
        seeds.push_back(seed);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CatalogueGatherer gatherer;
    GatherInPieces(gatherer, data, size);
    size_t bytes = 0;
    for (const std::string& name : gatherer.Names()) bytes += name.size() + 1;
    if (bytes > command_protocol::kTextBytes) std::abort();
    return 0;
}
