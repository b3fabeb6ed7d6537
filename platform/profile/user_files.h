#pragma once
// Small file operations shared by the profile and the password key: private folders and
// synced temporary files.
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// Creates `path` and its missing parents with mode 0700; true when it is a folder now.
bool MakePrivateFolders(const std::string& path);

// Writes `bytes` to a new mode-0600 temporary file in the same folder, syncs it and
// returns its path; empty optional (and nothing left behind) on failure.
std::optional<std::string> WriteTempFile(const std::string& path, std::string_view bytes);

}  // namespace plat
