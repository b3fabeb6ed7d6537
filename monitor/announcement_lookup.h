#pragma once
// Finds a site's current address in its address announcements in a POP3 mailbox: the
// newest mail that the site sent (its sender is the announcement address) with the
// announcement subject and a dotted IPv4 address as the first line of its body. Older mails
// that pass the same checks are deleted; nothing else in the mailbox is touched, so a mail
// from anyone else can neither give the address nor make a genuine one go. Qt-free; it
// blocks on the mail server, with time-outs on every step, and ends at once when its stop
// event is set.
#include <optional>
#include <string>

#include "platform/net/blocking_socket.h"
#include "platform/net/tls_stream.h"

class CSimpleMailMessage;

struct AnnouncementLookup {
    enum class Result { kMissingFields, kNoLogin, kNotFound, kFound };

    std::string server;
    int port = 110;
    std::string userId;
    std::string password;
    std::string sender;  // the announcement address
    plat::SocketTimeouts timeouts;
    plat::TlsPeerCheck tls;  // the mail server's certificate, when it offers STLS
    plat::Event* stop = nullptr;  // ends every wait on the mail server when set (null: none)

    // Runs the lookup; `address` gets the address when found; `deleted` (when given) counts
    // the older announcements deleted.
    Result Run(std::string* address, int* deleted = nullptr) const;
};

// The address a mail announces when it is a genuine announcement of the site whose
// announcement address is `sender`: the subject begins with the announcement prefix, the
// From field's address is `sender` (letter case aside) and the body's first line is a dotted
// IPv4 address. Nothing otherwise.
std::optional<std::string> AnnouncedAddressOf(const CSimpleMailMessage& message, const std::string& sender);

// The mail address of a From field ("Name <a@b>" or "a@b"), without spaces; empty when none.
std::string MailAddressOf(const std::string& from);
