#include "server_book.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

#include "platform/profile/profile.h"
#include "platform/profile/protect.h"

namespace okarin {

namespace {

constexpr std::string_view kSectionPrefix = "ServerGroup\\Server";

// The entry number of a section of the list, or -1 for any other section. The profile
// compares names without regard to case, so this does too.
int EntryOfSection(const std::string& section) {
    if (section.size() <= kSectionPrefix.size()) return -1;
    for (size_t i = 0; i < kSectionPrefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(section[i])) !=
            std::tolower(static_cast<unsigned char>(kSectionPrefix[i])))
            return -1;
    const std::string digits = section.substr(kSectionPrefix.size());
    if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return -1;
    return std::atoi(digits.c_str());
}

}  // namespace

std::string ServerBook::SectionName(int index) { return std::string(kSectionPrefix) + std::to_string(index); }

std::vector<ServerEntry> ServerBook::Load(const plat::Profile& profile) {
    const int count = std::clamp(profile.GetInt("", "ServerNumber", 0), 0, kMaxEntries);
    std::vector<ServerEntry> entries;
    for (int i = 0; i < count; ++i) {
        const std::string section = SectionName(i);
        ServerEntry e;
        e.label = profile.GetString(section, "Label");
        e.address = profile.GetString(section, "IPAddr");
        e.userName = profile.GetString(section, "Username");
        e.storedPassword = profile.GetString(section, "Password");
        // A password that cannot be turned back matches nothing: it reads as empty.
        const auto password = plat::Unprotect(e.storedPassword);
        e.passwordReadable = password.has_value();
        e.password = password.value_or(std::string());
        entries.push_back(std::move(e));
    }
    return entries;
}

bool ServerBook::Save(plat::Profile& profile, const std::vector<ServerEntry>& entries) {
    bool ok = true;
    const int count = static_cast<int>(std::min<size_t>(entries.size(), kMaxEntries));
    for (int i = 0; i < count; ++i) {
        const ServerEntry& e = entries[static_cast<size_t>(i)];
        const std::string section = SectionName(i);
        ok &= profile.WriteString(section, "Label", e.label);
        ok &= profile.WriteString(section, "IPAddr", e.address);
        ok &= profile.WriteString(section, "Username", e.userName);
        // Never stored in the clear: without a key the password is not stored at all. One
        // that could not be read and was not typed again stays as it was stored.
        const std::string stored = e.passwordReadable ? plat::Protect(e.password).value_or(std::string())
                                                      : e.storedPassword;
        ok &= profile.WriteString(section, "Password", stored);
    }
    ok &= profile.WriteInt("", "ServerNumber", count);
    for (const std::string& section : profile.SectionNames())
        if (EntryOfSection(section) >= count) ok &= profile.DeleteSection(section);
    return ok;
}

}  // namespace okarin
