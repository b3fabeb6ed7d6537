#pragma once
// Seeds of a fuzz target: small valid inputs that the target makes with our own writers, so
// the fuzzer starts from the formats as we store and send them. Kept out of git; the fuzz run
// writes them before each target starts.
#include <cstdint>
#include <vector>

using FuzzSeed = std::vector<uint8_t>;

// Defined by each target.
std::vector<FuzzSeed> FuzzSeeds();
