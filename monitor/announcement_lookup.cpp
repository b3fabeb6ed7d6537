/*
 * Finds site addresses in announcement mails. MailAddressOf reduces a From field to a bare
 * address. AnnouncedAddressOf accepts a message only when its subject carries the announcement
 * prefix and its sender matches. Run walks a POP3 mailbox from the highest message number down,
 * keeps the first accepted address and deletes each later match.
 */
#include "monitor/announcement_lookup.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "lib/mail/pop3_client.h"
#include "lib/mail/simple_mail_message.h"
#include "platform/base/event.h"
#include "server/mail/ip_announce_settings.h"

namespace {

std::string Lower(std::string s) {
    // The unsigned char parameter keeps tolower defined for bytes above 127.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    // Empty or all-whitespace input gives an empty string.
    if (b == std::string::npos) return {};
    const size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

bool IsAnnouncementSubject(const std::string& subject) {
    const std::string prefix = kIpAnnouncePrefix;
    // A subject shorter than the prefix compares unequal and is rejected.
    return subject.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

std::string MailAddressOf(const std::string& from) {
    std::string text = from;
    // The last '<' is used, so "A <x> <a@b>" yields a@b. With no '<' the whole field is taken as
    // the address.
    const size_t open = text.rfind('<');
    if (open != std::string::npos) {
        const size_t close = text.find('>', open);
        // An unclosed bracket gives no address.
        if (close == std::string::npos) return {};
        text = text.substr(open + 1, close - open - 1);
    }
    text = Trim(text);
    // For example, "Site <a b@c>" gives empty because of its space, and "site" gives empty for
    // lack of '@'.
    if (text.empty() || text.find_first_of(" \t<>\",") != std::string::npos || text.find('@') == std::string::npos)
        return {};
    return text;
}

std::optional<std::string> AnnouncedAddressOf(const CSimpleMailMessage& message, const std::string& sender) {
    if (!IsAnnouncementSubject(message.subject)) return std::nullopt;
    const std::string wanted = Lower(MailAddressOf(sender));
    // An empty wanted address means the configured sender is no address, so no message matches,
    // not even one whose own From gives an empty address.
    if (wanted.empty() || Lower(MailAddressOf(message.sender)) != wanted) return std::nullopt;
    return AnnouncedAddress(message.body);
}

AnnouncementLookup::Result AnnouncementLookup::Run(std::string* address, int* deleted) const {
    if (deleted) *deleted = 0;
    // These are checked before any connection is tried.
    if (server.empty() || userId.empty() || password.empty()) return Result::kMissingFields;
    CPop3Client pop(server, port, userId, password);
    pop.SetTimeouts(timeouts);
    pop.SetTlsCheck(tls);
    pop.SetStopEvent(stop);
    if (!pop.Connect()) return Result::kNoLogin;
    const int count = pop.GetMessageCount();
    // A failed message count is reported like a failed login.
    if (count < 0) return Result::kNoLogin;
    std::string found;
    // Going from the highest number down makes the first accepted mail the one kept.
    for (int n = count; n >= 1; --n) {
        if (stop && stop->IsSet()) return Result::kNotFound;  // stopped: not one more fetch
        CSimpleMailMessage message;
        if (!pop.Retrieve(n, message)) continue;  // one that cannot be read is passed over
        const std::optional<std::string> announced = AnnouncedAddressOf(message, sender);
        if (!announced) continue;
        if (found.empty()) {
            found = *announced;
        } else if (pop.Delete(n) && deleted) {
            ++*deleted;
        }
    }
    if (found.empty()) return Result::kNotFound;
    if (address) *address = found;
    return Result::kFound;
}
