// The client's gathering of TCP 914 replies: bytes from a hostile server, in pieces of any
// size. A reply the gatherer takes must keep what it checked: whole blocks, no more than a
// client plays at once.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "lib/protocol/audio_protocol.h"

using audio_protocol::ReplyGatherer;

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (size_t blocks : {0, 2}) {
        std::vector<uint8_t> reply(audio_protocol::kLengthBytes + blocks * audio_protocol::kGsmBlockBytes +
                                   audio_protocol::kTrailBytes, 0x5A);
        audio_protocol::WriteReply(reply.data(), reply.size(), blocks * audio_protocol::kGsmBlockBytes);
        FuzzSeed seed = {17};
        seed.insert(seed.end(), reply.begin(), reply.end());
        seeds.push_back(seed);
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReplyGatherer gatherer;
    GatherInPieces(gatherer, data, size);
    if (gatherer.state() == ReplyGatherer::State::Complete) {
        const size_t kept = gatherer.Gsm().size();
        if (kept > audio_protocol::kMaxClientGsmBytes || kept % audio_protocol::kGsmBlockBytes != 0 ||
            kept + gatherer.DroppedBytes() > audio_protocol::kMaxGsmBytes)
            std::abort();
    }
    return 0;
}
