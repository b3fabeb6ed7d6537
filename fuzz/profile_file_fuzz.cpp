// A program's profile file, which a user may edit by hand: read, then written to as the
// program does. A write may not change a value that read before it, and a text written must
// read back as it was, whatever bytes it holds.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/scratch_folder.h"
#include "fuzz/seed_writer.h"
#include "platform/profile/profile.h"

namespace {

constexpr const char* kKey = "KOVA";

struct Probe {
    const char* section;
    const char* name;
};
constexpr Probe kProbes[] = {{"Settings", "Width"}, {"Settings", "Name"}, {"Settings", "Picture"},
                             {"", "Config File"},   {"Channel 1", "Brightness"}};

struct Seen {
    int number;
    std::string text;
    std::optional<std::vector<uint8_t>> binary;
    bool operator==(const Seen&) const = default;
};

Seen Read(const plat::Profile& p, const Probe& probe) {
    return {p.GetInt(probe.section, probe.name, -7), p.GetString(probe.section, probe.name, "-"),
            p.GetBinary(probe.section, probe.name)};
}

// The profile's file, under a configuration folder of the target's own.
std::string ProfilePath() {
    static const std::string path = [] {
        const std::string config = ScratchFolder() + "/config";
        setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        const std::string file = plat::Profile(kKey).path();
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        return file;
    }();
    return path;
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    const std::string path = ProfilePath();
    plat::Profile p(kKey);
    const uint8_t picture[] = {0, 1, 0xFE, 0xFF, '\n', '='};
    if (!p.WriteInt("Settings", "Width", 640) || !p.WriteString("Settings", "Name", " Gate [north]=\\ \n") ||
        !p.WriteBinary("Settings", "Picture", picture, sizeof picture) || !p.WriteString("", "Config File", "/srv/a.zlc") ||
        !p.WriteInt("Channel 1", "Brightness", -12))
        std::abort();
    std::ifstream in(path, std::ios::binary);
    return {FuzzSeed(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& path = ProfilePath();
    ReplaceFile(path, data, size);
    plat::Profile profile(kKey);
    std::vector<Seen> before;
    for (const Probe& probe : kProbes) before.push_back(Read(profile, probe));

    const std::string text(reinterpret_cast<const char*>(data), size < 64 ? size : 64);
    if (!profile.WriteString("Fuzz", "Probe", text)) std::abort();
    if (profile.GetString("Fuzz", "Probe") != text) std::abort();
    for (size_t i = 0; i < std::size(kProbes); ++i)
        if (!(Read(profile, kProbes[i]) == before[i])) std::abort();
    return 0;
}
