// The user's folders by the XDG base-directory rule: an absolute value is taken, a relative
// or empty one is ignored for the folder under the home folder, trailing slashes are cut.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/user_folders.h"
#include "scoped_env.h"

namespace {

// Each case sets all three XDG variables to the same value. HOME must itself be absolute, so an
// empty or relative HOME gives empty folders when the XDG value is not usable. A trailing slash on
// HOME is cut before the suffix is added, and a root HOME gives "/.config" with no doubled slash.
TEST(UserFolders, XdgVariablesCountOnlyAsAbsolutePaths) {
    struct Case {
        const char* what;
        const char* xdg;   // nullptr: unset
        const char* home;  // nullptr: unset
        std::string config, data, state;
    } cases[] = {
        {"unset", nullptr, "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
        {"empty", "", "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
        {"relative", "rel/dir", "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
        {"dot", ".", "/home/u", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
        {"absolute", "/x/y", "/home/u", "/x/y", "/x/y", "/x/y"},
        {"trailing slashes", "/x/y//", "/home/u", "/x/y", "/x/y", "/x/y"},
        {"root", "/", "/home/u", "/", "/", "/"},
        {"home with a slash", nullptr, "/home/u/", "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state"},
        {"home is the root", nullptr, "/", "/.config", "/.local/share", "/.local/state"},
        {"absolute without a home", "/x", nullptr, "/x", "/x", "/x"},
        {"no home", nullptr, nullptr, "", "", ""},
        {"empty home", "", "", "", "", ""},
        {"relative home", "rel", "home/u", "", "", ""},
    };
    for (const Case& c : cases) {
        // Each ScopedEnv is declared inside the loop body, so every case sets its variables
        // afresh. nullptr leaves the variable unset.
        ScopedEnv home("HOME", c.home);
        ScopedEnv config("XDG_CONFIG_HOME", c.xdg);
        ScopedEnv data("XDG_DATA_HOME", c.xdg);
        ScopedEnv state("XDG_STATE_HOME", c.xdg);
        EXPECT_EQ(plat::UserConfigFolder(), c.config) << c.what;
        EXPECT_EQ(plat::UserDataFolder(), c.data) << c.what;
        EXPECT_EQ(plat::UserStateFolder(), c.state) << c.what;
    }
}

// Unlike the other folders, an unusable XDG_RUNTIME_DIR falls back to nothing, even with HOME set.
// Only an absolute value counts, and its trailing slash is cut.
TEST(UserFolders, RuntimeFolderHasNoDefault) {
    ScopedEnv home("HOME", "/home/u");
    const struct {
        const char* value;
        std::string folder;
    } cases[] = {{nullptr, ""}, {"", ""}, {"run/user/1", ""}, {"/run/user/1", "/run/user/1"}, {"/run/user/1/", "/run/user/1"}};
    for (const auto& c : cases) {
        ScopedEnv runtime("XDG_RUNTIME_DIR", c.value);
        EXPECT_EQ(plat::UserRuntimeFolder(), c.folder) << (c.value ? c.value : "(unset)");
    }
}

}  // namespace
