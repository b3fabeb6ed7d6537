// The mailbox lookup of a site's address against dovecot: the newest genuine announcement
// gives the address and only older genuine ones are deleted; mails from anyone else, or whose
// body is no address, neither count nor go.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "monitor/announcement_lookup.h"
#include "pop3_peer.h"

namespace {

using mail_test::Pop3Peer;
using Result = AnnouncementLookup::Result;

// The one sender whose mails count as announcements; it also stands in the To header of every test
// mail, which the lookup does not use to decide.
constexpr const char* kSite = "site@example.org";

// Builds a raw message: CRLF-separated headers, a blank line, then the body as given, so each test
// controls the exact From, Subject and body bytes the lookup parses.
std::string Mail(const std::string& from, const std::string& body,
                 const std::string& subject = "IP of Vorezoz Idoduz Changed - 01/12/2026 10:00:00") {
    return "Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nFrom: " + from + "\r\nTo: <site@example.org>\r\nSubject: " +
           subject + "\r\n\r\n" + body;
}

// Points a lookup at the local peer's port with the peer's account, so only `sender` and the
// mailbox contents vary between cases.
AnnouncementLookup Lookup(const Pop3Peer& pop) {
    AnnouncementLookup l;
    l.server = "127.0.0.1";
    l.port = pop.port();
    l.userId = "watch";
    l.password = "s3cret";
    l.sender = kSite;
    l.timeouts = {2000, 5000};
    return l;
}

// True when any mail left in the box contains `text`; used to tell which announcement survived the
// deletions.
bool Holds(const std::vector<std::string>& mails, const std::string& text) {
    for (const auto& m : mails)
        if (m.find(text) != std::string::npos) return true;
    return false;
}

#define SKIP_WITHOUT_DOVECOT() \
    if (!Pop3Peer::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps installs dovecot-pop3d)"

// The second mail names the sender in a display form with a capitalised local part and carries a
// longer subject, yet it still counts, since it is one of the two deleted.
TEST(AnnouncementLookup, TheNewestOfThreeGivesTheAddressAndTheOlderTwoGo) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret");
    pop.Deliver(Mail(kSite, "192.0.2.1\r\n"));
    // Genuine despite the display name, the different case and the extended subject.
    pop.Deliver(Mail("Site <SITE@example.org>", "192.0.2.2\r\n", "IP of Vorezoz Idoduz Changed again"));
    // Only the body's first line is the address; the trailing "more" line does not spoil it.
    pop.Deliver(Mail(kSite, "192.0.2.3\r\nmore\r\n"));
    std::string address;
    int deleted = -1;
    EXPECT_EQ(Lookup(pop).Run(&address, &deleted), Result::kFound);
    EXPECT_EQ(address, "192.0.2.3");
    EXPECT_EQ(deleted, 2);
    const auto left = pop.Mails();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(Holds(left, "192.0.2.3"));

    // A second run over the single survivor finds the same address and deletes nothing, so
    // repeated lookups are stable.
    address.clear();
    EXPECT_EQ(Lookup(pop).Run(&address, &deleted), Result::kFound);
    EXPECT_EQ(address, "192.0.2.3");
    EXPECT_EQ(deleted, 0);
}

TEST(AnnouncementLookup, MailsThatAreNotTheSitesNeitherCountNorGo) {
    SKIP_WITHOUT_DOVECOT();
    struct Case {
        const char* what;
        std::string mail;
    };
    const Case cases[] = {
        {"a foreign sender", Mail("mallory@example.net", "203.0.113.9\r\n")},
        {"a sender that only contains the address", Mail("site@example.org.evil.net", "203.0.113.9\r\n")},
        {"a body that is no address", Mail(kSite, "http://203.0.113.9/\r\n")},
        {"an address with more behind it", Mail(kSite, "203.0.113.9 is the new one\r\n")},
        {"another subject", Mail(kSite, "203.0.113.9\r\n", "Re: IP of Vorezoz Idoduz Changed")},
    };
    // Each bad mail is delivered after the genuine one, so it is the newest; if it counted it
    // would win, and the genuine mail would be deleted.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Pop3Peer pop("watch", "s3cret");
        pop.Deliver(Mail(kSite, "192.0.2.5\r\n"));
        pop.Deliver(k.mail);
        std::string address;
        int deleted = -1;
        EXPECT_EQ(Lookup(pop).Run(&address, &deleted), Result::kFound);
        EXPECT_EQ(address, "192.0.2.5");
        EXPECT_EQ(deleted, 0);
        EXPECT_EQ(pop.Mails().size(), 2u) << "nothing deleted";

        // Alone in the box, it gives nothing.
        pop.Clear();
        pop.Deliver(k.mail);
        // Without any genuine mail the lookup reports not found, and the bad mail still stays in
        // the box.
        EXPECT_EQ(Lookup(pop).Run(&address, &deleted), Result::kNotFound);
        EXPECT_EQ(pop.Mails().size(), 1u);
    }
}

TEST(AnnouncementLookup, MissingFieldsAndAFailedLoginAreToldApart) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer pop("watch", "s3cret");
    pop.Deliver(Mail(kSite, "192.0.2.5\r\n"));
    struct Case {
        const char* what;
        std::function<void(AnnouncementLookup&)> change;
        Result result;
    };
    const Case cases[] = {
        {"no server", [](AnnouncementLookup& l) { l.server.clear(); }, Result::kMissingFields},
        {"no user id", [](AnnouncementLookup& l) { l.userId.clear(); }, Result::kMissingFields},
        {"no password", [](AnnouncementLookup& l) { l.password.clear(); }, Result::kMissingFields},
        {"a wrong password", [](AnnouncementLookup& l) { l.password = "guess"; }, Result::kNoLogin},
        {"nobody listening", [](AnnouncementLookup& l) { l.port = 1; }, Result::kNoLogin},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // A fresh copy per case, so one case's change does not leak into the next.
        AnnouncementLookup l = Lookup(pop);
        k.change(l);
        std::string address;
        // Called without the deletion counter, so that argument is optional.
        EXPECT_EQ(l.Run(&address), k.result);
        EXPECT_TRUE(address.empty());
    }
    // No failing case touched the mailbox.
    EXPECT_EQ(pop.Mails().size(), 1u);
}

TEST(AnnouncementLookup, TheSenderIsTheAddressOfTheFromField) {
    // From fields and the address taken from each: the bracketed address outside quotes wins,
    // surrounding spaces are dropped, and text with no complete address gives an empty result.
    const std::pair<const char*, const char*> cases[] = {
        {"site@example.org", "site@example.org"},
        {"Site <site@example.org>", "site@example.org"},
        {"\"a <b@c>\" <site@example.org>", "site@example.org"},
        {"  site@example.org  ", "site@example.org"},
        {"no address", ""},
        {"Site <site@example.org", ""},
        {"", ""},
    };
    for (const auto& [from, want] : cases) EXPECT_EQ(MailAddressOf(from), want) << from;
}

}  // namespace
