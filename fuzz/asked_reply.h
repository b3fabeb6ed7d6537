#pragma once
// Replies a client gathers for one index it asked for (a channel, a camera slot): the first
// input byte picks the piece size and the second the index asked, which is fed to the
// gatherer too, as debris before the reply.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"

// A seed that asks for `asked` and carries `reply`.
inline FuzzSeed AskedReplySeed(int8_t asked, const std::vector<uint8_t>& reply) {
    FuzzSeed seed = {31, static_cast<uint8_t>(asked)};
    seed.insert(seed.end(), reply.begin(), reply.end());
    return seed;
}

// Gathers the input with a Gatherer(asked) and, when it took a whole reply, calls
// check(gatherer, asked), which aborts on a reply that breaks what the gatherer checks.
template <class Gatherer, class Check>
int GatherAskedReply(const uint8_t* data, size_t size, Check check) {
    if (size < 2) return 0;
    const int32_t asked = static_cast<int8_t>(data[1]);
    Gatherer gatherer(asked);
    GatherInPieces(gatherer, data, size);
    if (gatherer.state() == Gatherer::State::Complete) check(gatherer, asked);
    return 0;
}
