#pragma once
// Replies laid out by hand from the wire layouts, and fed to a gatherer the way a socket
// hands them over: in pieces of a chosen size.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

inline void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(u >> (8 * i));
}

// Feeds `bytes` in pieces of `piece` bytes until the gatherer stops needing more; returns
// its state and how many bytes it took.
template <class Gatherer>
std::pair<typename Gatherer::State, size_t> Feed(Gatherer& g, const std::vector<uint8_t>& bytes, size_t piece) {
    size_t taken = 0;
    auto s = Gatherer::State::NeedMore;
    while (taken < bytes.size() && s == Gatherer::State::NeedMore) {
        size_t used = 0;
        s = g.Add(bytes.data() + taken, std::min(piece, bytes.size() - taken), &used);
        taken += used;
        if (used == 0) break;
    }
    return {s, taken};
}
