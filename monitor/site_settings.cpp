/*
 * Reads and writes a site's and a mailbox's settings through a plat::Profile. Passwords pass
 * through plat::Protect on the way out and plat::Unprotect on the way back; every other value is
 * stored as given.
 */
#include "monitor/site_settings.h"

#include <optional>

#include "platform/profile/profile.h"
#include "platform/profile/protect.h"

namespace {

std::string ReadProtected(const plat::Profile& profile, const char* name) {
    // An absent or empty entry reads as empty without reaching Unprotect, and a stored form that
    // Unprotect refuses also reads as empty.
    const std::string stored = profile.GetString("", name, "");
    if (stored.empty()) return {};
    std::optional<std::string> clear = plat::Unprotect(stored);
    return clear ? *clear : std::string();
}

// The stored form of `secret`; nullopt when it cannot be protected.
std::optional<std::string> StoredForm(const std::string& secret) {
    // An empty secret is stored as an empty string, which ReadProtected then returns as empty
    // without unprotecting it.
    if (secret.empty()) return std::string();
    return plat::Protect(secret);
}

}  // namespace

SiteSettings SiteSettings::Load(const plat::Profile& profile) {
    SiteSettings s;
    s.name = profile.GetString("", "Name", "");
    s.password = ReadProtected(profile, "Password");
    // Any stored Type other than kModem, such as 2 or a missing entry, loads as kLan.
    s.type = profile.GetInt("", "Type", kLan) == kModem ? kModem : kLan;
    // Only the fields of the loaded type are read; the others keep their empty defaults.
    if (s.type == kModem) {
        s.phoneNumber = profile.GetString("", "PhoneNumber", "");
        s.modemName = profile.GetString("", "ModemName", "");
    } else {
        s.address = profile.GetString("", "IPAddress", "");
    }
    s.folder = profile.GetString("", "Path", "");
    return s;
}

bool SiteSettings::Save(plat::Profile& profile) const {
    // Protecting comes first, so a password that cannot be protected returns false before anything
    // is written.
    const std::optional<std::string> stored = StoredForm(password);
    if (!stored) return false;
    profile.WriteInt("", "Type", type);
    if (type == kModem) {
        profile.WriteInt("", "ModemControl", 1);
        profile.WriteString("", "PhoneNumber", phoneNumber);
        profile.WriteString("", "ModemName", modemName);
    } else {
        profile.WriteString("", "IPAddress", address);
        profile.WriteInt("", "ModemControl", 0);
    }
    profile.WriteString("", "Name", name);
    profile.WriteString("", "Password", *stored);
    profile.WriteString("", "Path", folder);
    return true;
}

MailboxSettings MailboxSettings::Load(const plat::Profile& profile) {
    MailboxSettings m;
    m.server = profile.GetString("", "MailServer", "");
    m.userId = profile.GetString("", "MailId", "");
    m.password = ReadProtected(profile, "MailPWD");
    m.sender = profile.GetString("", "MailFrom", "");
    m.certificate = profile.GetString("", "MailCertificate", "");
    return m;
}

bool MailboxSettings::Save(plat::Profile& profile) const {
    const std::optional<std::string> stored = StoredForm(password);
    if (!stored) return false;
    // MailCertificate is not written here, so a value set by hand in the profile stays.
    profile.WriteString("", "MailServer", server);
    profile.WriteString("", "MailId", userId);
    profile.WriteString("", "MailPWD", *stored);
    profile.WriteString("", "MailFrom", sender);
    return true;
}
