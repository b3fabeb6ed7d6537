#pragma once
// File handling of the configuration file that does not depend on its contents: a bounded
// read that tells why it failed, and keeping a refused file aside so that the next rewrite
// can never destroy the settings it holds.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ConfigFileRead {
    bool missing = false;       // nothing at the path (not a refusal)
    std::vector<uint8_t> bytes; // exactly the file's bytes, when `error` is empty
    std::string error;          // why the file cannot be used, for the log
};

// Reads at most `maxBytes`; a larger file, or one that cannot be read, sets `error`.
ConfigFileRead ReadConfigFile(const std::string& path, size_t maxBytes);

// Renames `path` to "<path>.refused-<YYYYMMDD-HHMMSS>" (with "-2", "-3" ... when that name
// is taken) and returns the new name; empty optional, with `error` set, when it cannot.
std::optional<std::string> KeepRefusedFile(const std::string& path, int64_t now, std::string& error);
