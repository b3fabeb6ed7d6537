#pragma once
// The per-user store of component registrations: the keys and values a component module
// writes when it registers itself, by the key paths components expect
// ("CLSID\{...}\InprocServer32", "TypeLib\{...}\1.0\0\linux64", ...). It is a profile (see
// profile.h) under a root of its own, so it needs no administrator and survives as the
// programs' profiles do. Every key is one section; a key's default value has the empty name.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/profile/profile.h"

namespace plat {

class RegistrationStore {
public:
    // The user's store: <ConfigRoot()>/kova-classes/registrations/profile.ini.
    RegistrationStore();
    // A store under another folder (absolute), for tests and tools.
    explicit RegistrationStore(const std::string& rootFolder);

    static std::string DefaultRoot();

    // Creates the key (and the value) when missing. An empty name is the default value.
    bool SetValue(std::string_view key, std::string_view name, std::string_view value);
    // Creates the key with an empty default value, as an empty registry key stands.
    bool CreateKey(std::string_view key);
    std::optional<std::string> GetValue(std::string_view key, std::string_view name = {}) const;
    bool KeyExists(std::string_view key) const;
    // Removes the key and every key below it; removing what is not there succeeds.
    bool DeleteTree(std::string_view key);
    // Every key path, in the order first written.
    std::vector<std::string> Keys() const;
    // Keys directly below `key` (their last component only).
    std::vector<std::string> SubKeys(std::string_view key) const;

    const std::string& path() const { return profile_.path(); }

private:
    Profile profile_;
};

}  // namespace plat
