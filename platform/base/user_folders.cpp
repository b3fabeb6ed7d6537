/*
 * Resolves the XDG user folders from the environment: each helper takes its variable when it holds
 * an absolute path and otherwise falls back to a folder under $HOME, with trailing slashes cut.
 */
#include "platform/base/user_folders.h"

#include <cstdlib>

namespace plat {
namespace {

// The variable's value when it is an absolute path, without trailing slashes ("/" stays).
std::string AbsoluteFromEnv(const char* variable) {
    const char* value = std::getenv(variable);
    if (!value || value[0] != '/') return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::string HomeFolder() { return AbsoluteFromEnv("HOME"); }

std::string XdgBaseFolder(const char* variable, const char* underHome) {
    if (std::string folder = AbsoluteFromEnv(variable); !folder.empty()) return folder;
    std::string home = HomeFolder();
    if (home.empty()) return {};
    // Avoids a doubled slash when home is the root: "/" with ".config" gives "/.config", not
    // "//.config".
    if (home != "/") home += '/';
    return home + underHome;
}

std::string UserConfigFolder() { return XdgBaseFolder("XDG_CONFIG_HOME", ".config"); }

std::string UserDataFolder() { return XdgBaseFolder("XDG_DATA_HOME", ".local/share"); }

std::string UserStateFolder() { return XdgBaseFolder("XDG_STATE_HOME", ".local/state"); }

std::string UserRuntimeFolder() { return AbsoluteFromEnv("XDG_RUNTIME_DIR"); }

}  // namespace plat
