#include "server/mail/ip_announce_settings.h"

#include <optional>

#include "lib/persistence/blob.h"
#include "platform/net/socket_address.h"
#include "platform/profile/protect.h"

// A mail whose first line is no address (damaged, or edited by hand) is not taken for one.
std::optional<std::string> AnnouncedAddress(const std::string& body) {
    const size_t lf = body.find('\n');
    if (lf == std::string::npos) return std::nullopt;
    std::string line = body.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!plat::IsDottedAddress(line)) return std::nullopt;
    return line;
}

void IpAnnounceSettings::Change(const std::string& newMailboxServer, const std::string& newSmtpServer,
                                const std::string& newAddress, const std::string& newMailboxUser,
                                const std::string& newMailboxPassword, int newInterval) {
    mailboxServer = newMailboxServer;
    smtpServer = newSmtpServer;
    address = newAddress;
    mailboxUser = newMailboxUser;
    if (newMailboxPassword != mailboxPassword) {
        mailboxPassword = newMailboxPassword;
        passwordStored.clear();
        passwordLost = false;
    }
    interval = newInterval;
}

bool ParseIpAnnounceSettings(BlobReader& in, IpAnnounceSettings& out) {
    constexpr size_t kMax = IpAnnounceSettings::kMaxString;
    IpAnnounceSettings s;
    if (!in.ReadString(s.mailboxServer, kMax) || !in.ReadString(s.smtpServer, kMax) ||
        !in.ReadString(s.address, kMax) || !in.ReadString(s.mailboxUser, kMax) ||
        !in.ReadString(s.passwordStored, kMax) || !in.ReadInt(s.interval))
        return false;
    std::optional<std::string> clear = plat::Unprotect(s.passwordStored);
    s.passwordLost = !clear.has_value();
    // A password that cannot be turned back logs in nowhere: the service then announces
    // every interval, as for a mailbox it cannot read.
    s.mailboxPassword = clear.value_or(std::string());
    out = std::move(s);
    return true;
}

int SaveIpAnnounceSettings(const IpAnnounceSettings& s, uint8_t* data, size_t capacity) {
    constexpr size_t kMax = IpAnnounceSettings::kMaxString;
    std::string stored;
    const bool unchanged = s.passwordLost ? s.mailboxPassword.empty()
                                          : plat::IsProtected(s.passwordStored) &&
                                                plat::Unprotect(s.passwordStored) == s.mailboxPassword;
    if (unchanged) {
        // Written back as it was read: a lost password stays recoverable with its key, and
        // an unchanged one does not make the file differ on every save.
        stored = s.passwordStored;
    } else {
        std::optional<std::string> made = plat::Protect(s.mailboxPassword);
        if (!made) return 0;
        // An old file's password in the clear may be too long for its protected form to fit
        // the field. While unchanged it stays as it was read: refusing would stop every later
        // save of the configuration file.
        const bool keptClear = made->size() > kMax && !s.passwordLost && !plat::IsProtected(s.passwordStored) &&
                               s.passwordStored == s.mailboxPassword;
        stored = keptClear ? s.passwordStored : *made;
    }
    const std::string* texts[] = {&s.mailboxServer, &s.smtpServer, &s.address, &s.mailboxUser, &stored};
    for (const std::string* text : texts)
        if (text->size() > kMax) return 0;
    BlobWriter out(data, capacity);
    for (const std::string* text : texts) out.WriteString(*text);
    out.WriteInt(s.interval);
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}
