// The monitoring client's reading of a mailbox's mails: the text of one retrieved mail from
// a hostile mail server or sender, taken for a site's address announcement or not. What it
// accepts must be a dotted IPv4 address from the site's own announcement address.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/seed_writer.h"
#include "lib/mail/pop3_client.h"
#include "lib/mail/simple_mail_message.h"
#include "monitor/announcement_lookup.h"
#include "platform/net/socket_address.h"

namespace {
constexpr const char* kSender = "site@example.org";
}

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (const std::string from : {"site@example.org", "Site <SITE@example.org>", "other@example.net"}) {
        const std::string mail = "From: " + from + "\r\nSubject: IP of Vorezoz Idoduz Changed - 01/12/2026\r\n\r\n192.0.2.7\r\n";
        seeds.emplace_back(mail.begin(), mail.end());
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CSimpleMailMessage message;
    CPop3Client::ReadRetrievedMail(std::string(reinterpret_cast<const char*>(data), size), message);
    const std::optional<std::string> address = AnnouncedAddressOf(message, kSender);
    if (address) {
        if (!plat::IsDottedAddress(*address)) std::abort();
        if (MailAddressOf(message.sender).size() != std::string(kSender).size()) std::abort();
    }
    return 0;
}
