#pragma once
// Bytes from a socket arrive in pieces of any size. The first input byte picks the piece
// size, so the fuzzer also tries the splits that cut a line, a field or a header in two.
#include <cstddef>
#include <cstdint>

// Calls feed(piece, n) for consecutive pieces of the bytes after the first, until they are
// used up or feed returns false.
template <class Feed>
void FeedInPieces(const uint8_t* data, size_t size, Feed feed) {
    if (size == 0) return;
    const size_t piece = 1 + data[0] % 97;
    for (size_t at = 1; at < size;) {
        const size_t n = size - at < piece ? size - at : piece;
        if (!feed(data + at, n)) return;
        at += n;
    }
}

// Feeds the pieces to a reply gatherer (Add(piece, n, &used), state()) until it stops
// needing more. A gatherer that says it took more than it was given aborts the run.
template <class Gatherer>
void GatherInPieces(Gatherer& gatherer, const uint8_t* data, size_t size) {
    FeedInPieces(data, size, [&](const uint8_t* piece, size_t n) {
        size_t used = 0;
        gatherer.Add(piece, n, &used);
        if (used > n) __builtin_trap();
        return gatherer.state() == Gatherer::State::NeedMore;
    });
}
