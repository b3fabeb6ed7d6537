#pragma once
// The site the monitoring client connects to, as the profile "KOVARemote" keeps it. The
// password is stored protected; the other values as they are. Qt-free.
#include <string>

namespace plat {
class Profile;
}

struct SiteSettings {
    static constexpr const char* kProfileKey = "KOVARemote";
    static constexpr int kLan = 0;
    static constexpr int kModem = 1;

    int type = kLan;
    std::string name;
    std::string password;
    std::string address;
    std::string modemName;
    std::string phoneNumber;
    std::string folder;

    // Reads "Name", "Password", "Type", then "PhoneNumber" and "ModemName" for a modem site
    // or "IPAddress" for a LAN site, then "Path". A password that cannot be turned back
    // reads as empty (no connect is tried with it).
    static SiteSettings Load(const plat::Profile& profile);
    // Writes "Type" and "ModemControl" (1 modem, 0 LAN), the values of that type, then
    // "Name", "Password" and "Path". False when the password could not be protected (nothing
    // is written then).
    bool Save(plat::Profile& profile) const;
};

// The mailbox of the site's address announcements: "MailServer", "MailId", "MailPWD"
// (protected) and "MailFrom", the address the site's announcements come from; and
// "MailCertificate", set by hand in the profile for a mail server whose certificate no
// authority signed: the SHA-256 digest of the one certificate accepted (when empty, a mail
// server that offers TLS must have a certificate the system trusts). Save leaves it as it is.
struct MailboxSettings {
    std::string server;
    std::string userId;
    std::string password;
    std::string sender;
    std::string certificate;

    static MailboxSettings Load(const plat::Profile& profile);
    bool Save(plat::Profile& profile) const;
};
