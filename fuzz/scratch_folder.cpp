/*
 * Creates one private folder per process under TMPDIR (or /tmp) on first call, and removes it at
 * normal exit. ReplaceFile writes a whole file beside its target and renames it over the path. Any
 * failure aborts.
 */
#include "fuzz/scratch_folder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

const std::string& ScratchFolder() {
    // Kept as plain characters for the clean-up, which runs after static strings are gone.
    static char made[4096];
    static const std::string folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        const std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        std::string pattern = base + "/kova-fuzz-XXXXXX";
        // mkdtemp fills in the six X's in place, so pattern becomes the new folder's name.
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        std::snprintf(made, sizeof made, "%s", pattern.c_str());
        // The handler reads the copy in made, not folder.
        std::atexit([] { std::filesystem::remove_all(made); });
        return pattern;
    }();
    return folder;
}

void ReplaceFile(const std::string& path, const void* data, size_t size) {
    const std::string temporary = path + ".new";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    if (f == nullptr) std::abort();
    // Writing zero bytes is skipped and counts as success, so an empty input gives an empty file.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose always runs first, and the rename happens only if the close and the write both
    // succeeded.
    if (std::fclose(f) != 0 || !ok || std::rename(temporary.c_str(), path.c_str()) != 0) std::abort();
}
