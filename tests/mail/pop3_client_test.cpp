// The POP3 client and the simple message it fills: the multi-line reader and the header
// parser on bytes built here, the client against Debian's dovecot over a Maildir the test
// writes, and against scripted servers that refuse, close early or never answer.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "lib/mail/pop3_client.h"
#include "lib/mail/pop3_reply.h"
#include "lib/mail/simple_mail_message.h"
#include "platform/base/event.h"
#include "platform/net/tls_stream.h"
#include "pop3_peer.h"
#include "scripted_server.h"
#include "tests/support/loopback_listener.h"

namespace {

using mail_test::Pop3Peer;
using mail_test::Saw;
using mail_test::ScriptedServer;

// A bare if, so it belongs as the first statement of a test body, where GTEST_SKIP returns before
// any peer is started.
#define SKIP_WITHOUT_DOVECOT() \
    if (!Pop3Peer::Available()) GTEST_SKIP() << "dovecot is not installed (scripts/install-deps installs dovecot-pop3d)"

// Feeds `wire` to a reader in pieces of `piece` bytes; what it took in all.
size_t FeedInPieces(Pop3MultiLine& reader, const std::string& wire, size_t piece) {
    size_t taken = 0;
    // Stops as soon as the reader leaves NeedMore, so bytes after the end mark are never offered.
    // The sum of `used` therefore tells the caller where the reply ended.
    for (size_t at = 0; at < wire.size() && reader.state() == Pop3MultiLine::State::NeedMore; at += piece) {
        size_t used = 0;
        reader.Feed(wire.data() + at, std::min(piece, wire.size() - at), &used);
        taken += used;
    }
    return taken;
}

// Every case is fed in pieces of 1 byte, 3 bytes and the whole wire at once, so a split anywhere,
// even between CR and LF or inside the period line, must give the same state and text.
TEST(Pop3Reply, MultiLineDataIsUnstuffedAndEndsAtItsPeriodLine) {
    const std::string longLine(10000, 'x');
    struct Case {
        const char* what;
        std::string wire;
        bool complete;
        bool tooLarge;
        std::string text;
        // The most data bytes the reader keeps. In "over the bound" two 12-byte lines make 24
        // bytes against a bound of 20, so TooLarge is set, yet the reader still reaches Complete
        // at the period line.
        size_t bound;
    } cases[] = {
        {"plain", "a\r\nb\r\n.\r\n", true, false, "a\r\nb\r\n", 1000},
        {"empty mail", ".\r\n", true, false, "", 1000},
        {"doubled periods", "..\r\n..x\r\n...\r\n.\r\n", true, false, ".\r\n.x\r\n..\r\n", 1000},
        {"a period inside a line is data", "a.\r\n .\r\n.\r\n", true, false, "a.\r\n .\r\n", 1000},
        {"no end mark yet", "a\r\n.", false, false, "a\r\n", 1000},
        {"bare LF line ends", "a\n.\n", true, false, "a\n", 1000},
        {"over the bound", "0123456789\r\n0123456789\r\n.\r\n", true, true, "", 20},
        {"a long line in pieces", "." + longLine + "\r\n.\r\n", true, false, longLine + "\r\n", 20000},
        {"a long line that only looks like the end", ".\r" + longLine + "\r\n.\r\n", true, false,
         "\r" + longLine + "\r\n", 20000},
    };
    for (const Case& c : cases) {
        // A piece of c.wire.size() hands over the whole wire in a single Feed call.
        for (size_t piece : {size_t{1}, size_t{3}, c.wire.size()}) {
            Pop3MultiLine reader(c.bound);
            FeedInPieces(reader, c.wire, piece);
            EXPECT_EQ(reader.state() == Pop3MultiLine::State::Complete, c.complete) << c.what << " piece " << piece;
            EXPECT_EQ(reader.TooLarge(), c.tooLarge) << c.what;
            // The kept text is only checked below the bound; past it the test makes no claim about
            // what the reader holds.
            if (!c.tooLarge) {
                EXPECT_EQ(reader.text(), c.text) << c.what << " piece " << piece;
            }
        }
    }
    // Bytes after the end mark belong to the next reply.
    Pop3MultiLine reader(100);
    const std::string wire = "a\r\n.\r\n+OK next\r\n";
    // 6 is "a\r\n" (3) plus ".\r\n" (3); the "+OK next\r\n" that follows is left unread for the
    // next reply.
    EXPECT_EQ(FeedInPieces(reader, wire, wire.size()), 6u);
}

// The text loses its line end. A line without CR LF stays NeedMore and is not OK. A line starting
// with neither +OK nor -ERR is Bad. 2000 bytes with no line end turn Bad, with the text capped at
// 1024 bytes.
TEST(Pop3Reply, StatusLines) {
    struct Case {
        std::string wire;
        Pop3StatusLine::State state;
        bool ok;
        std::string text;
    } cases[] = {
        {"+OK 2 320\r\n", Pop3StatusLine::State::Complete, true, "+OK 2 320"},
        {"-ERR no\r\n", Pop3StatusLine::State::Complete, false, "-ERR no"},
        {"+OK", Pop3StatusLine::State::NeedMore, false, "+OK"},
        {"220 smtp here\r\n", Pop3StatusLine::State::Bad, false, "220 smtp here"},
        {std::string(2000, '+'), Pop3StatusLine::State::Bad, false, std::string(1024, '+')},
    };
    for (const Case& c : cases) {
        Pop3StatusLine line;
        size_t used = 0;
        line.Feed(c.wire.data(), c.wire.size(), &used);
        EXPECT_EQ(line.state(), c.state) << c.wire.substr(0, 20);
        EXPECT_EQ(line.IsOk(), c.ok) << c.wire.substr(0, 20);
        EXPECT_EQ(line.text(), c.text) << c.wire.substr(0, 20);
    }
}

// STLS counts in any letter case, but only as the first word of a line; a last line cut off
// without CR LF still counts.
TEST(Pop3Reply, StlsIsOfferedOnlyByALineOfItsOwn) {
    const struct {
        const char* capabilities;
        bool offered;
    } cases[] = {
        {"TOP\r\nUSER\r\nSTLS\r\n", true},
        {"stls\r\n", true},
        {"STLS extra words\r\n", true},
        {"STLS", true},  // the last line cut off by the bound
        {"", false},
        {"USER\r\nSTLSX\r\n", false},
        {"SASL STLS\r\n", false},
        {"XSTLS\r\n", false},
        {"IMPLEMENTATION STLS-less\r\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Pop3OffersStls(c.capabilities), c.offered) << c.capabilities;
}

// A field name counts only at the start of a line. The "no Date" case shows that fields met before
// the failure, sender and one recipient, stay set while the subject keeps its preset.
TEST(SimpleMailMessage, ParseHeaderFindsFieldsInAnyCaseFoldedAndOnTheFirstLine) {
    struct Case {
        const char* what;
        std::string header;
        int result;
        std::string sender, subject;
        int recipients;
    } cases[] = {
        {"our own layout, Date first", "Date: Mon, 14 Dec 2026\r\nFrom: a@x\r\nTo: <b@x>\r\nSubject: Hi\r\n", 1, "a@x",
         "Hi", 1},
        {"names in other cases", "from: a@x\r\nTO: <b@x>\r\nDATE: now\r\nsubject: Hi\r\n", 1, "a@x", "Hi", 1},
        {"folded subject", "From: a@x\r\nTo: b@x\r\nDate: now\r\nSubject: IP of\r\n Vorezoz\r\n", 1, "a@x",
         "IP of Vorezoz", 1},
        {"Cc adds recipients", "From: a@x\r\nTo: b@x\r\nCc: c@x;d@x\r\nDate: now\r\nSubject: s\r\n", 1, "a@x", "s", 3},
        {"no Date: the subject stays preset", "From: a@x\r\nTo: b@x\r\nSubject: s\r\n", 0, "a@x", "", 1},
        {"no From", "To: b@x\r\nDate: now\r\nSubject: s\r\n", 0, "", "", 0},
        {"a field name only inside another value", "X-Note: From: a@x\r\nTo: b@x\r\nDate: d\r\nSubject: s\r\n", 0,
         "", "", 0},
        {"the last line without its line end", "From: a@x\r\nTo: b@x\r\nDate: d\r\nSubject: last", 1, "a@x",
         "last", 1},
    };
    for (const Case& c : cases) {
        CSimpleMailMessage m;
        const std::string presetSubject = m.subject;
        // Cleared so that a missing From shows as an empty sender instead of the default one.
        m.sender.clear();
        m.header = c.header;
        EXPECT_EQ(m.ParseHeader(), c.result) << c.what;
        EXPECT_EQ(m.sender, c.sender) << c.what;
        // When parsing fails the subject must still be the one the constructor put there.
        EXPECT_EQ(m.subject, c.result ? c.subject : presetSubject) << c.what;
        EXPECT_EQ(m.GetRecipientCount(), c.recipients) << c.what;
    }
}

// A fresh message has a subject preset with the first prefix, not the second, the default sender
// and no recipients.
TEST(SimpleMailMessage, PresetSubjectIsNeverAnAnnouncement) {
    CSimpleMailMessage m;
    EXPECT_EQ(m.subject.rfind("IP of Didudero Varuro Changed - ", 0), 0u) << m.subject;
    EXPECT_NE(m.subject.rfind("IP of Vorezoz Idoduz Changed", 0), 0u);
    EXPECT_EQ(m.sender, CSimpleMailMessage::DefaultSender());
    EXPECT_EQ(m.GetRecipientCount(), 0);
}

// In "Name <addr>" the name keeps its trailing space and the address is what lies between the
// brackets; a bare piece keeps its leading space as part of the address. An index past the end
// returns 0.
TEST(SimpleMailMessage, ParseRecipientsAndUnstuffBody) {
    CSimpleMailMessage m;
    EXPECT_TRUE(m.ParseRecipients("Ann <ann@x>; bob@x"));
    std::string address, name;
    ASSERT_EQ(m.GetRecipientCount(), 2);
    m.GetRecipient(0, address, name);
    EXPECT_EQ(address, "ann@x");
    EXPECT_EQ(name, "Ann ");
    m.GetRecipient(1, address, name);
    EXPECT_EQ(address, " bob@x");
    EXPECT_EQ(name, "");
    EXPECT_EQ(m.GetRecipient(2, address, name), 0);

    CSimpleMailMessage broken;
    // The second piece opens a bracket it never closes, so parsing fails; the first pair stays.
    EXPECT_FALSE(broken.ParseRecipients("a@x;Bad <b@x;c@x"));
    EXPECT_EQ(broken.GetRecipientCount(), 1) << "the pairs before the damaged piece stay";

    struct {
        std::string body, unstuffed;
    } bodies[] = {
        {"..\r\nx\r\n", ".\r\nx\r\n"},
        {"a\r\n..\r\n..\r\nb\r\n", "a\r\n.\r\n.\r\nb\r\n"},
        {"a\r\n...\r\n", "a\r\n...\r\n"},
    };
    // In these cases only a line that is exactly ".." loses a period; "..." comes back unchanged.
    for (const auto& b : bodies) {
        CSimpleMailMessage s;
        s.body = b.body;
        s.UnstuffBody();
        EXPECT_EQ(s.body, b.unstuffed);
    }
}

// Date and From are always present, so ParseHeader accepts every mail built here and the subject
// is taken from it.
std::string Mail(const std::string& subject, const std::string& body) {
    std::string mail = "Date: Mon, 14 Dec 2026 10:00:00 +0000\r\nFrom: dvr@example.org\r\nTo: <dvr@example.org>\r\n";
    mail.append("Subject: ").append(subject).append("\r\n\r\n").append(body);
    return mail;
}

TEST(Pop3Dovecot, LoginCountRetrieveAndDelete) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer peer("dvr", "s3cret");
    // The three deliveries are numbered 1, 2 and 3 in this order.
    peer.Deliver(Mail("first", "1.2.3.4\r\n"));
    // Lines that begin with a period travel with one more in front.
    peer.Deliver(Mail("second", ".\r\n.hidden\r\nend\r\n"));
    // Over the bound: passed over, and the session goes on.
    std::string huge(CPop3Client::kMaxMessageBytes + 10, 'x');
    huge.append("\r\n");
    peer.Deliver(Mail("huge", huge));

    {
        CPop3Client client("127.0.0.1", peer.port(), "dvr", "s3cret");
        ASSERT_EQ(client.Connect(), 1) << client.LastError();
        // Calling Connect again on a connected client also returns 1.
        EXPECT_EQ(client.Connect(), 1);
        ASSERT_EQ(client.GetMessageCount(), 3);

        CSimpleMailMessage first;
        ASSERT_TRUE(client.Retrieve(1, first)) << client.LastError();
        EXPECT_EQ(first.subject, "first");
        EXPECT_EQ(first.sender, "dvr@example.org");
        EXPECT_EQ(first.body, "1.2.3.4\r\n");

        CSimpleMailMessage second;
        ASSERT_TRUE(client.Retrieve(2, second));
        EXPECT_EQ(second.subject, "second");
        // Comes back with the added periods removed, byte for byte as delivered.
        EXPECT_EQ(second.body, ".\r\n.hidden\r\nend\r\n");

        CSimpleMailMessage tooLarge;
        EXPECT_FALSE(client.Retrieve(3, tooLarge));
        EXPECT_EQ(client.LastError(), "Message too large");
        EXPECT_TRUE(client.IsConnected());

        CSimpleMailMessage missing;
        // There is no message 9; the server's -ERR gives this error and the session goes on.
        EXPECT_FALSE(client.Retrieve(9, missing));
        EXPECT_EQ(client.LastError(), "RETRieve failed");
        EXPECT_TRUE(client.IsConnected());

        EXPECT_EQ(client.Delete(1), 1);
        // A message marked for deletion cannot be deleted again in the same session.
        EXPECT_EQ(client.Delete(1), 0);
        EXPECT_EQ(client.LastError(), "Could not DELEte message");
    }  // QUIT commits the deletion

    CPop3Client again("127.0.0.1", peer.port(), "dvr", "s3cret");
    ASSERT_EQ(again.Connect(), 1);
    // Only after QUIT ended the first session is message 1 gone; the server numbers again from 1,
    // so "second" is now message 1.
    EXPECT_EQ(again.GetMessageCount(), 2);
    CSimpleMailMessage now;
    ASSERT_TRUE(again.Retrieve(1, now));
    EXPECT_EQ(now.subject, "second");
}

// A mailbox that offers STLS and takes no login in plain text: the client upgrades, and the
// server's certificate decides whether the session goes on.
TEST(Pop3Dovecot, AServerOfferingStlsIsSpokenToOverTlsOnlyWithAnAcceptedCertificate) {
    // The pin is the certificate's SHA-256 as 64 hex characters.
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer peer("dvr", "s3cret", true);
    peer.Deliver(Mail("first", "1.2.3.4\r\n"));
    const std::string pin = plat::TlsStream::CertificateSha256(peer.certificatePem());
    ASSERT_EQ(pin.size(), 64u);
    std::string otherPin = pin;
    // Changing only the first character keeps the length and form of a digest but names another
    // certificate.
    otherPin[0] = otherPin[0] == '0' ? '1' : '0';
    std::string colonPin;  // as certificate tools print it
    // Pairs joined by colons and upper-cased, so a pin such as "ab12…" becomes "AB:12:…".
    for (size_t i = 0; i < pin.size(); i += 2) colonPin += (i ? ":" : "") + pin.substr(i, 2);
    for (char& c : colonPin) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

    const struct {
        const char* what;
        std::string pin;
        bool accepted;
    } cases[] = {
        {"self-signed, checked against the system's authorities", "", false},
        {"another certificate pinned", otherPin, false},
        {"not a digest", "1234", false},
        {"this certificate pinned", pin, true},
        {"this certificate pinned, written with colons", colonPin, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CPop3Client client("127.0.0.1", peer.port(), "dvr", "s3cret");
        // The second value is the reply wait in milliseconds, as the 200 ms time-out further down
        // shows.
        client.SetTimeouts({2000, 5000});
        client.SetTlsCheck(plat::TlsPeerCheck{c.pin});
        if (!c.accepted) {
            EXPECT_EQ(client.Connect(), 0);
            // Only the prefix is compared, since the rest of the message varies with each case.
            EXPECT_EQ(client.LastError().rfind("Secure connection failed", 0), 0u) << client.LastError();
            EXPECT_FALSE(client.IsConnected());
            continue;
        }
        ASSERT_EQ(client.Connect(), 1) << client.LastError();
        EXPECT_TRUE(client.IsEncrypted());
        ASSERT_EQ(client.GetMessageCount(), 1);
        CSimpleMailMessage first;
        ASSERT_TRUE(client.Retrieve(1, first)) << client.LastError();
        EXPECT_EQ(first.body, "1.2.3.4\r\n");
    }

    // Without STLS on offer the session stays plain, as before.
    Pop3Peer plain("dvr", "s3cret");
    CPop3Client client("127.0.0.1", plain.port(), "dvr", "s3cret");
    ASSERT_EQ(client.Connect(), 1) << client.LastError();
    EXPECT_FALSE(client.IsEncrypted());
}

// After a refused login the client is disconnected and GetMessageCount reports -1.
TEST(Pop3Dovecot, AWrongPasswordIsRefusedAndTheConnectionClosed) {
    SKIP_WITHOUT_DOVECOT();
    Pop3Peer peer("dvr", "s3cret");
    CPop3Client client("127.0.0.1", peer.port(), "dvr", "wrong");
    EXPECT_EQ(client.Connect(), 0);
    EXPECT_EQ(client.LastError(), "Invalid username/password combination");
    EXPECT_FALSE(client.IsConnected());
    EXPECT_EQ(client.GetMessageCount(), -1);

    // A login value with a line break would smuggle in a command: refused before sending.
    CPop3Client smuggler("127.0.0.1", peer.port(), "dvr", "x\r\nDELE 1");
    EXPECT_EQ(smuggler.Connect(), 0);
    EXPECT_EQ(smuggler.LastError(), "Invalid username/password combination");

    // The server still takes the right password afterwards; the Maildir is empty, so the count is
    // 0.
    CPop3Client empty("127.0.0.1", peer.port(), "dvr", "s3cret");
    ASSERT_EQ(empty.Connect(), 1);
    EXPECT_EQ(empty.GetMessageCount(), 0);
}

// USER is always accepted and QUIT answered, PASS gets the answer the case chooses, and any other
// command is refused. This includes CAPA, so no STLS is ever offered here.
std::string Pop3Answer(const std::string& line, const std::string& pass) {
    if (line.rfind("USER", 0) == 0) return "+OK\r\n";
    if (line.rfind("PASS", 0) == 0) return pass;
    if (line.rfind("QUIT", 0) == 0) return "+OK bye\r\n";
    return "-ERR what\r\n";
}

// A server that answered with -ERR still gets QUIT. One that closed at PASS, or greeted with
// something other than POP3, gets none.
TEST(Pop3Scripted, RefusalsAndEarlyClosesEndTheLoginCleanly) {
    struct Case {
        const char* what;
        std::string greeting;
        std::string pass;  // the answer to PASS ("" closes)
        std::string error;
        bool quits;
    } cases[] = {
        {"refused password", "+OK hi\r\n", "-ERR [AUTH] no\r\n", "Invalid username/password combination", true},
        {"closed at PASS", "+OK hi\r\n", "", "Socket Error", false},
        {"refused greeting", "-ERR busy\r\n", "", "Server didn't connect", true},
        {"not a POP3 server", "220 smtp\r\n", "", "Server didn't connect", false},
    };
    for (const Case& c : cases) {
        ScriptedServer server(c.greeting, [&](const std::string& l) { return Pop3Answer(l, c.pass); });
        CPop3Client client("127.0.0.1", server.port(), "dvr", "pw");
        client.SetTimeouts({2000, 5000});
        EXPECT_EQ(client.Connect(), 0) << c.what;
        EXPECT_FALSE(client.IsConnected()) << c.what;
        EXPECT_EQ(client.LastError(), c.error) << c.what;
        // The client is done with the connection before the server's lines are read.
        EXPECT_EQ(Saw(server.lines(), "QUIT"), c.quits) << c.what;
    }

    // A server that closes in the middle of a mail: the retrieval fails, the session ends.
    ScriptedServer cut("+OK hi\r\n", [](const std::string& l) -> std::string {
        if (l.rfind("LIST", 0) == 0) return "+OK 1 50\r\n";
        if (l.rfind("RETR", 0) == 0) return "+OK\r\nSubject: s\r\n\r\nhalf";
        if (l.rfind("STAT", 0) == 0) return "+OK 1 50\r\n";
        return Pop3Answer(l, "+OK\r\n");
    });
    CPop3Client client("127.0.0.1", cut.port(), "dvr", "pw");
    // A 300 ms reply wait makes the unfinished RETR end quickly with a socket error.
    client.SetTimeouts({2000, 300});
    ASSERT_EQ(client.Connect(), 1);
    EXPECT_EQ(client.GetMessageCount(), 1);
    CSimpleMailMessage m;
    EXPECT_FALSE(client.Retrieve(1, m));
    EXPECT_EQ(client.LastError(), "Socket Error");
    EXPECT_FALSE(client.IsConnected());
}

// Once STLS is on offer nothing of the login goes out in plain text, whatever goes wrong.
TEST(Pop3Scripted, AnOfferedStlsThatFailsEndsTheSessionBeforeTheLogin) {
    const struct {
        const char* what;
        std::string stls;  // the answer to STLS
    } cases[] = {
        {"refused", "-ERR not now\r\n"},
        {"a line smuggled behind the answer", "+OK begin\r\n+OK injected\r\n"},
        {"no handshake answered", "+OK begin\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer server("+OK hi\r\n", [&](const std::string& l) -> std::string {
            // STLS is offered in lower case, which still counts as an offer.
            if (l == "CAPA") return "+OK\r\nUSER\r\nstls\r\n.\r\n";
            if (l == "STLS") return c.stls;
            return Pop3Answer(l, "+OK\r\n");
        });
        CPop3Client client("127.0.0.1", server.port(), "dvr", "pw");
        // The 300 ms wait ends the case in which the server never starts the handshake.
        client.SetTimeouts({2000, 300});
        EXPECT_EQ(client.Connect(), 0);
        EXPECT_EQ(client.LastError().rfind("Secure connection failed", 0), 0u) << client.LastError();
        // Each case fails at STLS, and neither USER nor PASS is ever sent in plain text.
        EXPECT_TRUE(Saw(server.lines(), "STLS"));
        EXPECT_FALSE(Saw(server.lines(), "USER"));
        EXPECT_FALSE(Saw(server.lines(), "PASS"));
    }
}

TEST(Pop3Scripted, ASilentServerTimesOutAndTheStopEventEndsAWait) {
    // Accepts and reads but never writes, so no greeting ever comes.
    kova_test::LoopbackListener silent([](int fd) { kova_test::ReadToEnd(fd, 20000); });
    CPop3Client quick("127.0.0.1", silent.port(), "dvr", "pw");
    quick.SetTimeouts({2000, 200});
    EXPECT_EQ(quick.Connect(), 0);
    EXPECT_EQ(quick.LastError(), "Socket Error") << quick.LastErrorWithReason();
    // The reason tells a reply time-out apart from a stop, although both report "Socket Error".
    EXPECT_EQ(quick.LastReason(), "timed out after 200 ms");

    plat::Event stop(true, false);
    CPop3Client waiting("127.0.0.1", silent.port(), "dvr", "pw");
    waiting.SetStopEvent(&stop);  // the reply time-out stays at its 30 seconds
    std::thread stopper([&] {
        while (silent.accepted() < 2) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.Set();
    });
    EXPECT_EQ(waiting.Connect(), 0);
    stopper.join();
    EXPECT_EQ(waiting.LastError(), "Socket Error") << waiting.LastErrorWithReason();
    // The event ends the wait long before the 30-second time-out.
    EXPECT_EQ(waiting.LastReason(), "stopped");
}

}  // namespace
