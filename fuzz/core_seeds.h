#pragma once
// The core's fields and whole configuration files, written by our own writers, for the seeds
// of the configuration targets; and the rewrite both targets check their parse against.
#include <cstdint>
#include <optional>
#include <vector>

#include "fuzz/seed_writer.h"
#include "server/core/core_settings.h"

// Drops the password layer's log lines: damaged stored forms are the fuzzer's daily bread,
// and printing each would cost more than its parse.
void QuietPasswordLog();

// The core's fields of a first start, and of a core with something in every optional part
// (a protected administrator password, the announcement settings, a public address).
std::vector<CoreFileValues> SampleCores();

// `v` as the core's fields, the announcement settings through the real service; nothing when
// the writer refuses.
std::optional<FuzzSeed> WriteCore(const CoreFileValues& v);

// A whole file: the magic, `display` (the display layout's bytes), `cameras` (the cameras'
// blobs) and `core`; nothing when the writer refuses.
std::optional<FuzzSeed> WriteConfigFile(const uint8_t* display, const uint8_t* cameras, size_t cameraBytes,
                                        const CoreFileValues& core);
