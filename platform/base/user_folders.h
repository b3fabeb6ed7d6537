#pragma once
// The user's folders by the XDG base-directory rule, in one place: a variable is used only
// when it holds an absolute path (a relative one is ignored, as the rule says, and so is an
// empty one); otherwise the folder under the home folder is. The home folder is $HOME when
// it is absolute. Trailing slashes are cut, so callers join names without doubling one.
#include <string>

namespace plat {

// $HOME when it is an absolute path (trailing slashes cut); empty otherwise.
std::string HomeFolder();

// $`variable` when it is an absolute path, else HomeFolder() + "/" + `underHome`; empty when
// neither is there.
std::string XdgBaseFolder(const char* variable, const char* underHome);

std::string UserConfigFolder();  // $XDG_CONFIG_HOME, else ~/.config
std::string UserDataFolder();    // $XDG_DATA_HOME, else ~/.local/share
std::string UserStateFolder();   // $XDG_STATE_HOME, else ~/.local/state
// $XDG_RUNTIME_DIR when it is an absolute path; empty otherwise (it has no default).
std::string UserRuntimeFolder();

}  // namespace plat
