#pragma once
// Synced temporary files, shared by the profile and the password key.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Writes `bytes` to a new mode-0600 temporary file in the same folder, syncs it and
// returns its path; empty optional (and nothing left behind) on failure.
std::optional<std::string> WriteTempFile(const std::string& path, std::string_view bytes);

}  // namespace plat
