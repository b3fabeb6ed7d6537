/*
 * Keeps registry-style key paths as sections of one Profile under a root of its own, each value
 * being a text value of its section. A key exists exactly when a section of that name does, so
 * CreateKey writes an empty default value, and DeleteTree and SubKeys work by matching section
 * names against a path prefix split at '\'. Each change is a Profile write of its own.
 */
#include "platform/profile/registration_store.h"

#include <algorithm>

#include "platform/base/files.h"

namespace plat {

namespace {

constexpr std::string_view kKey = "registrations";

// `key` or a key below it: registry paths compare without case, components split by '\'.
bool IsAtOrBelow(std::string_view candidate, std::string_view key) {
    // "CLSID\{A}" matches "clsid\{a}\InprocServer32" and itself, but not "CLSID\{A}X", because the
    // next character must be '\'.
    if (candidate.size() < key.size() || !EqualNoCase(candidate.substr(0, key.size()), key)) return false;
    return candidate.size() == key.size() || candidate[key.size()] == '\\';
}

}  // namespace

std::string RegistrationStore::DefaultRoot() {
    const std::string config = Profile::ConfigRoot();
    return config.empty() ? std::string() : config + "/kova-classes";
}

RegistrationStore::RegistrationStore() : RegistrationStore(DefaultRoot()) {}

RegistrationStore::RegistrationStore(const std::string& rootFolder) : profile_(kKey, rootFolder) {}

bool RegistrationStore::SetValue(std::string_view key, std::string_view name, std::string_view value) {
    // The empty section stands for the profile's key itself, so it is no registration key.
    if (key.empty()) return false;
    return profile_.WriteString(key, name, value);
}

bool RegistrationStore::CreateKey(std::string_view key) {
    // An existing key is left as it is, so its default value is not overwritten with an empty one.
    if (KeyExists(key)) return true;
    return SetValue(key, {}, {});
}

std::optional<std::string> RegistrationStore::GetValue(std::string_view key, std::string_view name) const {
    // A value asked for in a missing key gives nullopt without reading it.
    if (!KeyExists(key)) return std::nullopt;
    // A marker no stored text can hold tells a missing value from an empty one.
    static constexpr std::string_view kMissing{"\0missing", 8};
    std::string v = profile_.GetString(key, name, kMissing);
    if (v == kMissing) return std::nullopt;
    return v;
}

bool RegistrationStore::KeyExists(std::string_view key) const {
    if (key.empty()) return false;
    const std::vector<std::string> names = profile_.SectionNames();
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return EqualNoCase(n, key); });
}

bool RegistrationStore::DeleteTree(std::string_view key) {
    if (key.empty()) return false;
    bool ok = true;
    // Works on one snapshot of the names and goes on after a failure. Each DeleteSection is its
    // own write, so on false some keys may already be gone.
    for (const std::string& name : profile_.SectionNames())
        if (IsAtOrBelow(name, key) && !profile_.DeleteSection(name)) ok = false;
    return ok;
}

std::vector<std::string> RegistrationStore::Keys() const { return profile_.SectionNames(); }

std::vector<std::string> RegistrationStore::SubKeys(std::string_view key) const {
    std::vector<std::string> out;
    for (const std::string& name : profile_.SectionNames()) {
        // Skips the key itself and names too short to hold a component after the '\'. With key
        // "TypeLib\{X}", the names "TypeLib\{X}\1.0" and "typelib\{x}\1.0\0" give "1.0" once,
        // spelled as first seen.
        if (name.size() <= key.size() + 1 || !IsAtOrBelow(name, key)) continue;
        const std::string_view rest = std::string_view(name).substr(key.size() + 1);
        const std::string first(rest.substr(0, rest.find('\\')));
        if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return EqualNoCase(o, first); }))
            out.push_back(first);
    }
    return out;
}

}  // namespace plat
