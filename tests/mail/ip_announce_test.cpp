// The IP announcement service against real peers: dovecot serving the announcement mailbox
// and aiosmtpd delivering the announcements into the same Maildir, so that what one cycle
// sends is what the next cycle reads back. Its blob is checked on bytes built here.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/mail/simple_mail_message.h"
#include "lib/persistence/blob.h"
#include "platform/net/socket_address.h"
#include "platform/profile/protect.h"
#include "pop3_peer.h"
#include "server/mail/ip_announce_service.h"
#include "smtp_peer.h"
#include "tests/support/loopback_listener.h"

namespace {

using mail_test::Pop3Peer;
using mail_test::SmtpPeer;

#define SKIP_WITHOUT_DOVECOT() \
    if (!Pop3Peer::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps installs dovecot-pop3d)"

constexpr const char* kAddress = "dvr@example.org";

std::string Announcement(const std::string& body, const std::string& subject = "IP of Vorezoz Idoduz Changed - 01/12/2026 10:00:00") {
    return "Date: Tue, 01 Dec 2026 10:00:00 +0000\r\nFrom: dvr@example.org\r\nTo: <dvr@example.org>\r\nSubject: " +
           subject + "\r\nX-Mailer: <Didudero Varuro>\r\n\r\n" + body;
}

std::string Other(const std::string& subject) {
    return "Date: Tue, 01 Dec 2026 11:00:00 +0000\r\nFrom: boss@example.org\r\nTo: dvr@example.org\r\nSubject: " +
           subject + "\r\n\r\nHello\r\n";
}

// Both peers over one mailbox, and a service pointed at them with the address it sees set
// by the test.
struct Mailbox {
    Pop3Peer pop{"dvr", "s3cret"};
    SmtpPeer smtp{{}, {}, pop.maildir()};
    std::string own = "192.0.2.7";
    CIpAnnounceService service;

    Mailbox() {
        service.SetSettings("127.0.0.1", "127.0.0.1", kAddress, "dvr", "s3cret", 10);
        CIpAnnounceService::Environment env;
        env.pop3Port = pop.port();
        env.smtpPort = smtp.port();
        env.ownAddress = [this] { return own; };
        env.timeouts = {2000, 5000};
        service.SetEnvironment(env);
    }
};

TEST(IpAnnounce, FindsTheNewestAnnouncementAmongOtherMailsAndSkipsDamagedOnes) {
    SKIP_WITHOUT_DOVECOT();
    struct Case {
        const char* what;
        std::vector<std::string> mails;  // oldest first
        bool found;
        std::string address;
    } cases[] = {
        {"newest of two, others around",
         {Other("a"), Announcement("10.0.0.1\r\n"), Other("b"), Announcement("10.0.0.2\r\n"), Other("c")}, true,
         "10.0.0.2"},
        {"subject without the rest still counts", {Announcement("10.0.0.3\r\n", "IP of Vorezoz Idoduz Changed")}, true,
         "10.0.0.3"},
        {"damaged newest ones are passed over",
         {Announcement("10.0.0.4\r\n"), Announcement("not an address\r\n"), Announcement("300.1.2.3\r\n"),
          Announcement(""), "Subject: IP of Vorezoz Idoduz Changed\r\n\r\n10.0.0.6\r\n"},
         true, "10.0.0.4"},
        {"another program's subject", {Announcement("10.0.0.7\r\n", "IP of Didudero Varuro Changed - x")}, false, ""},
        {"empty mailbox", {}, false, ""},
    };
    Mailbox box;
    for (const Case& c : cases) {
        box.pop.Clear();
        for (const std::string& m : c.mails) box.pop.Deliver(m);
        EXPECT_EQ(box.service.ScanMailbox(), c.found) << c.what;
        if (c.found) {
            EXPECT_EQ(box.service.GetLastKnownAddress(), c.address) << c.what;
        }
    }
}

TEST(IpAnnounce, MailsItsAddressWhenItDiffersAndStaysQuietWhenItMatches) {
    SKIP_WITHOUT_DOVECOT();
    Mailbox box;
    box.pop.Deliver(Announcement("192.0.2.1\r\n"));

    // The mailbox says .1, the server is at .7: announced.
    box.service.RunCycle();
    ASSERT_EQ(box.smtp.Mails().size(), 1u);
    EXPECT_EQ(box.service.GetSentCount(), 1);
    const std::string sent = box.smtp.Mails()[0];
    EXPECT_EQ(box.smtp.Envelopes()[0], std::string(kAddress) + "\n" + kAddress + "\n");
    const mail_test::ParsedMail parsed = mail_test::ParseMail(sent);
    EXPECT_EQ(parsed.fields.at("from"), kAddress);
    EXPECT_NE(sent.find(std::string("\r\nTo: <") + kAddress + ">\r\n"), std::string::npos) << sent;
    EXPECT_EQ(parsed.fields.at("subject").rfind("IP of Vorezoz Idoduz Changed - ", 0), 0u);
    EXPECT_EQ(parsed.fields.at("x-mailer"), "<Didudero Varuro>");
    ASSERT_EQ(parsed.parts.size(), 1u);
    EXPECT_EQ(mail_test::Lf(parsed.parts[0].bytes), "192.0.2.7\n");

    // The next cycles read that mail back from the mailbox: nothing more to say.
    box.service.RunCycle();
    box.service.RunCycle();
    EXPECT_EQ(box.smtp.Mails().size(), 1u);
    EXPECT_EQ(box.service.GetLastKnownAddress(), "192.0.2.7");

    // The address moves: one announcement of the new one.
    box.own = "192.0.2.8";
    box.service.RunCycle();
    box.service.RunCycle();
    ASSERT_EQ(box.smtp.Mails().size(), 2u);
    EXPECT_NE(box.smtp.Mails()[1].find("\r\n\r\n192.0.2.8\r\n"), std::string::npos) << box.smtp.Mails()[1];
    EXPECT_EQ(box.pop.Mails().size(), 3u) << "the service reads the mailbox and deletes nothing";

    // No address at all: nothing is sent.
    box.own = "";
    box.service.RunCycle();
    EXPECT_EQ(box.smtp.Mails().size(), 2u);
}

TEST(IpAnnounce, AnUnreadableMailboxOrAFailedSendIsTriedAgainEveryCycle) {
    SKIP_WITHOUT_DOVECOT();
    // A wrong password: the mailbox counts as empty, so every cycle announces until the
    // first send has been made; then the count holds it quiet for the same address.
    Mailbox box;
    box.service.SetSettings("127.0.0.1", "127.0.0.1", kAddress, "dvr", "wrong", 10);
    box.service.RunCycle();
    box.service.RunCycle();
    EXPECT_EQ(box.smtp.Mails().size(), 2u) << "nothing read back, so the address differs every cycle";

    // An SMTP server that is not there: nothing counted, so the next cycle sends.
    Mailbox down;
    CIpAnnounceService::Environment env;
    kova_test::StalledListener stalled;
    env.pop3Port = down.pop.port();
    env.smtpPort = stalled.port();
    env.ownAddress = [] { return std::string("192.0.2.9"); };
    env.timeouts = {200, 200};
    down.service.SetEnvironment(env);
    down.service.RunCycle();
    EXPECT_EQ(down.service.GetSentCount(), 0);
    env.smtpPort = down.smtp.port();
    down.service.SetEnvironment(env);
    down.service.RunCycle();
    EXPECT_EQ(down.service.GetSentCount(), 1);
    EXPECT_EQ(down.smtp.Mails().size(), 1u);
}

TEST(IpAnnounce, StartNeedsItsTextsAndTenSeconds) {
    struct Case {
        const char* what;
        std::string mailbox, smtp, address;
        int interval;
        int started;
    } cases[] = {
        {"all set", "pop", "smtp", kAddress, 10, 1},
        {"interval 9", "pop", "smtp", kAddress, 9, 0},
        {"no mailbox server", "", "smtp", kAddress, 60, 0},
        {"no SMTP server", "pop", "", kAddress, 60, 0},
        {"no address", "pop", "smtp", "", 60, 0},
    };
    for (const Case& c : cases) {
        CIpAnnounceService service;
        service.SetSettings(c.mailbox, c.smtp, c.address, "", "", c.interval);
        EXPECT_EQ(service.Start(), c.started) << c.what;
        if (c.started) {
            EXPECT_EQ(service.Start(), 0) << "already running";
        }
        EXPECT_EQ(service.Stop(), c.started) << c.what;
    }
}

TEST(IpAnnounceConcurrency, TheThreadAnnouncesOnceAndStopEndsItsNetworkWaits) {
    SKIP_WITHOUT_DOVECOT();
    Mailbox box;
    CIpAnnounceService::Environment env;
    env.pop3Port = box.pop.port();
    env.smtpPort = box.smtp.port();
    env.ownAddress = [] { return std::string("192.0.2.7"); };
    env.msPerIntervalSecond = 1;  // a cycle every 10 ms
    env.timeouts = {2000, 5000};
    box.service.SetEnvironment(env);
    ASSERT_EQ(box.service.Start(), 1);
    while (box.service.GetCycleCount() < 4) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(box.service.Stop(), 1);
    EXPECT_EQ(box.smtp.Mails().size(), 1u);
    EXPECT_EQ(box.service.GetSentCount(), 0) << "Stop clears the count";

    // A mailbox server that never answers, with waits of 30 seconds: Stop still ends the
    // thread, since the stop event ends every wait.
    kova_test::LoopbackListener silent([](int fd) { kova_test::ReadToEnd(fd, 60000); });
    CIpAnnounceService stuck;
    stuck.SetSettings("127.0.0.1", "127.0.0.1", kAddress, "dvr", "pw", 10);
    CIpAnnounceService::Environment slow;
    slow.pop3Port = silent.port();
    slow.msPerIntervalSecond = 1;
    stuck.SetEnvironment(slow);
    ASSERT_EQ(stuck.Start(), 1);
    while (silent.accepted() < 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stuck.Stop(), 1);
    EXPECT_EQ(stuck.GetCycleCount(), 1) << "the cycle in its wait ended and no other began";
}

TEST(IpAnnounce, BlobLayoutPasswordProtectionAndRefusals) {
    auto build = [](const std::vector<std::string>& texts, int interval) {
        std::vector<uint8_t> bytes(2048);
        BlobWriter w(bytes.data(), bytes.size());
        for (const std::string& t : texts) w.WriteString(t);
        w.WriteInt(interval);
        bytes.resize(w.ok() ? w.offset() : 0);
        return bytes;
    };
    // An old file with the password in clear: read, then written back protected.
    const std::vector<uint8_t> old = build({"pop.example.org", "smtp.example.org", kAddress, "dvr", "s3cret"}, 600);
    CIpAnnounceService service;
    ASSERT_EQ(service.Load(old.data(), old.size()), static_cast<int>(old.size()));
    std::string pop, smtp, address, user, password;
    int interval = 0;
    service.GetSettings(pop, smtp, address, user, password, &interval);
    EXPECT_EQ(pop, "pop.example.org");
    EXPECT_EQ(smtp, "smtp.example.org");
    EXPECT_EQ(address, kAddress);
    EXPECT_EQ(user, "dvr");
    EXPECT_EQ(password, "s3cret");
    EXPECT_EQ(interval, 600);

    std::vector<uint8_t> saved(2048);
    const int used = service.Save(saved.data(), saved.size());
    ASSERT_GT(used, 0);
    BlobReader in(saved.data(), static_cast<size_t>(used));
    std::string text;
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(in.ReadString(text, 255));
    ASSERT_TRUE(in.ReadString(text, 255));
    EXPECT_TRUE(plat::IsProtected(text)) << text;
    EXPECT_EQ(plat::Unprotect(text).value_or(""), "s3cret");

    // Saved again unchanged: the same bytes, not a fresh protected form each time.
    CIpAnnounceService reread;
    ASSERT_EQ(reread.Load(saved.data(), static_cast<size_t>(used)), used);
    std::vector<uint8_t> again(2048);
    ASSERT_EQ(reread.Save(again.data(), again.size()), used);
    EXPECT_TRUE(std::equal(saved.begin(), saved.begin() + used, again.begin()));

    // Refused, changing nothing: a text over 255 bytes, or a blob cut short.
    const std::vector<uint8_t> tooLong = build({std::string(256, 'p'), "s", "a", "u", "p"}, 60);
    std::vector<uint8_t> cut = old;
    cut.resize(cut.size() - 2);
    const std::vector<uint8_t>* refused[] = {&tooLong, &cut};
    for (const std::vector<uint8_t>* bad : refused) {
        EXPECT_EQ(reread.Load(bad->data(), bad->size()), 0);
        reread.GetSettings(pop, smtp, address, user, password, &interval);
        EXPECT_EQ(pop, "pop.example.org");
        EXPECT_EQ(interval, 600);
    }
}

TEST(OwnAddress, TheFirstUpNonLoopbackIpv4Address) {
    using plat::InterfaceAddress;
    const InterfaceAddress lo{"lo", true, true, true, "127.0.0.1"};
    const InterfaceAddress down{"eth0", false, false, true, "10.0.0.1"};
    const InterfaceAddress v6{"eth1", true, false, false, ""};
    const InterfaceAddress eth{"eth2", true, false, true, "192.168.1.5"};
    const InterfaceAddress wlan{"wlan0", true, false, true, "192.168.2.5"};
    EXPECT_EQ(plat::ChooseOwnAddress({lo, down, v6, eth, wlan}), "192.168.1.5");
    EXPECT_EQ(plat::ChooseOwnAddress({lo, down, v6}), "");
    EXPECT_EQ(plat::ChooseOwnAddress({}), "");
    const std::string now = plat::OwnIpv4Address();
    EXPECT_TRUE(now.empty() || (plat::IsDottedAddress(now) && now.rfind("127.", 0) != 0)) << now;
}

}  // namespace
