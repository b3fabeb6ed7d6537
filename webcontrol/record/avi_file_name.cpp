#include "webcontrol/record/avi_file_name.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/folders.h"
#include "platform/base/text.h"
#include "platform/base/user_folders.h"

namespace okarin {

std::string CleanNameComponent(const std::string& text) {
    std::string out = text;
    for (char& c : out)
        if (c == '/' || c == '\\' || plat::IsControlByte(c)) c = '_';
    // ".." anywhere could be read as the parent folder by someone joining the name later.
    for (size_t at = out.find(".."); at != std::string::npos; at = out.find("..", at)) out[at] = '_';
    out.resize(plat::Utf8PrefixLength(out, kMaxNameComponentBytes));
    return out.empty() ? "_" : out;
}

std::string AviFileName(const plat::SYSTEMTIME& t, int mode, const std::string& camera) {
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u_%02u-%02u-%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                  t.wSecond);
    const std::string label = mode == 3 ? std::string("Playback") : CleanNameComponent(camera);
    return std::string(stamp) + "(" + label + ").avi";
}

std::string AviFilePath(const std::string& folder, const std::string& name) {
    namespace fs = std::filesystem;
    const std::string base = folder.empty() ? DefaultRecordFolder() : folder;
    const std::string path = plat::JoinPath(base, name);
    // The name is one clean component already; this holds whatever a caller passes.
    fs::path root = fs::path(base).lexically_normal();
    if (!root.has_filename()) root = root.parent_path();
    if (root == ".") root.clear();
    const fs::path joined = fs::path(path).lexically_normal();
    if (joined.parent_path() != root || joined.filename() != fs::path(name)) return {};
    return path;
}

std::string DefaultRecordFolder() {
    const char* homeEnv = std::getenv("HOME");
    const std::string home = homeEnv && *homeEnv ? homeEnv : "/tmp";
    const std::string config = plat::UserConfigFolder();
    // The user's folder settings: lines such as XDG_VIDEOS_DIR="$HOME/Videos".
    std::ifstream in;
    if (!config.empty()) in.open(config + "/user-dirs.dirs");
    std::string line;
    const std::string key = "XDG_VIDEOS_DIR=\"";
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"') continue;
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        // A setting that names the home folder itself or nothing absolute is no videos folder.
        if (!value.empty() && value[0] == '/' && value != home && value != home + "/") return value;
    }
    return home + "/Videos";
}

}  // namespace okarin
