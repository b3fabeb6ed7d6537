// The two SMTP clients against Debian's aiosmtpd (with and without login) and against scripted
// servers that misbehave: refused greetings and recipients, early closes, silence, replies in
// pieces, and header texts that try to add lines of their own.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lib/mail/multipart_mail.h"
#include "lib/mail/pop3_client.h"
#include "lib/mail/simple_mail_message.h"
#include "lib/mail/smtp_auth_client.h"
#include "lib/mail/smtp_connection.h"
#include "lib/mail/smtp_reply.h"
#include "platform/base/event.h"
#include "scripted_server.h"
#include "smtp_peer.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/refusing_port.h"
#include "tests/support/temp_dir.h"

namespace {

using mail_test::Saw;
using mail_test::ScriptedServer;
using mail_test::ParseMail;
using mail_test::SmtpPeer;

// Answer that accepts every command. DATA gets 354, which makes the scripted server read the
// message up to its end mark, QUIT gets 221, and all else gets 250, including the "<data>" line
// that stands for the message.
std::string Accepting(const std::string& line) {
    if (line.rfind("DATA", 0) == 0) return "354 go ahead\r\n";
    if (line.rfind("QUIT", 0) == 0) return "221 bye\r\n";
    return "250 OK\r\n";
}

// Makes 9,000 deterministic non-text bytes, so the attachment can be compared byte for byte with a
// fresh call.
std::string Picture() {
    std::string b(9000, '\0');
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>(i * 37 + (i >> 5));
    return b;
}

TEST(SmtpReply, WholeRepliesFromAnyPieces) {
    struct Case {
        const char* name;
        std::string bytes;
        SmtpReplyParser::State state;
        int code;
        size_t used;  // bytes taken: the rest belongs to the next reply
    };
    using S = SmtpReplyParser::State;
    // `used` counts the bytes of the first whole reply only. For example, three lines of 7 bytes
    // give 21, and in the pipelined case only the 7 bytes of "250 a\r\n" are taken. The endless
    // line expects the parser to take 65,537 bytes before it gives up with Bad.
    const std::vector<Case> cases = {
        {"one line", "250 OK\r\n", S::Complete, 250, 8},
        {"bare code", "221\r\n", S::Complete, 221, 5},
        {"many lines", "250-a\r\n250-b\r\n250 c\r\n", S::Complete, 250, 21},
        {"next reply pipelined", "250 a\r\n354 b\r\n", S::Complete, 250, 7},
        {"line without its end", "250 OK", S::NeedMore, 0, 6},
        {"more lines announced", "250-a\r\n", S::NeedMore, 250, 7},
        {"LF alone ends a line", "220 hi\n", S::Complete, 220, 7},
        {"not a code", "hello\r\n", S::Bad, 0, 7},
        {"code too short", "25\r\n", S::Bad, 0, 4},
        {"code not followed by a blank", "2500\r\n", S::Bad, 0, 6},
        {"endless reply", std::string(70000, 'x'), S::Bad, 0, 65537},
    };
    for (const Case& c : cases) {
        // Whole, and one byte at a time, end the same way.
        SmtpReplyParser whole, bytewise;
        size_t used = 0, total = 0;
        // Each parser is new, so `used` is what one Feed call took from the whole input.
        EXPECT_EQ(whole.Feed(c.bytes.data(), c.bytes.size(), &used), c.state) << c.name;
        EXPECT_EQ(used, c.used) << c.name;
        // Feeds one byte per call until the state leaves NeedMore, adding what each call took.
        // Bytes after the end of the reply are never fed, so the sum must match the one-shot
        // count.
        for (size_t i = 0; i < c.bytes.size() && bytewise.state() == S::NeedMore; ++i) {
            bytewise.Feed(&c.bytes[i], 1, &used);
            total += used;
        }
        EXPECT_EQ(bytewise.state(), c.state) << c.name;
        EXPECT_EQ(total, c.used) << c.name;
        // The code is compared only for Complete. "more lines announced" lists 250 but stays
        // NeedMore, so its code is never looked at.
        if (c.state == S::Complete) {
            EXPECT_EQ(whole.code(), c.code) << c.name;
        }
    }
}

TEST(SmtpAgainstAiosmtpd, AlertMailReachesEveryListWithItsPartsIntact) {
    SmtpPeer peer;
    kova_test::TempDir dir;
    const std::string path = dir.file("alarm8Qz.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(path, Picture()));

    CMultipartMail mail;
    mail.SetSender("kova@site.example");
    mail.SetSubject("Camera Alert - CH3");
    mail.SetBody("2004/03/07  09:05:03 - CH3\r\n.\r\n.x\r\n..y");
    mail.AddRecipient("a@x.example", "");
    // The expected envelope leaves this address out, so the peer is expected to refuse it while
    // taking the rest.
    mail.AddRecipient("refuse@x.example", "");
    mail.AddRecipient("b@x.example", "");
    mail.AddRecipient("c@x.example", "", COutgoingMail::kCc);
    mail.AddRecipient("d@x.example", "", COutgoingMail::kBcc);
    mail.AddPart(path, MimePartInfo::kFile, "", 4, 1);

    CSmtpConnection smtp("127.0.0.1", peer.port());
    ASSERT_EQ(smtp.Connect(), 1) << smtp.LastError();
    EXPECT_EQ(smtp.SendMail(mail), 1) << smtp.LastError();
    EXPECT_EQ(smtp.Disconnect(), 1) << smtp.LastError();

    ASSERT_EQ(peer.Mails().size(), 1u);
    // The envelope file holds the sender, then each recipient the server took, each followed by a
    // newline. Cc and Bcc addresses are in it because they are sent as RCPT commands like To.
    EXPECT_EQ(peer.Envelopes()[0], "kova@site.example\na@x.example\nb@x.example\nc@x.example\nd@x.example\n")
        << "the refused recipient stops neither the others nor the data";
    const mail_test::ParsedMail parsed = ParseMail(peer.Mails()[0]);
    // The To header lists every To recipient, the refused one included, and neither the Cc nor the
    // Bcc address.
    EXPECT_EQ(parsed.fields.at("to"), "a@x.example, refuse@x.example, b@x.example");
    EXPECT_EQ(parsed.fields.at("subject"), "Camera Alert - CH3");
    ASSERT_EQ(parsed.parts.size(), 2u);
    EXPECT_EQ(mail_test::Lf(parsed.parts[0].bytes), "2004/03/07  09:05:03 - CH3\n.\n.x\n..y")
        << "lines of periods arrive as written";
    EXPECT_EQ(parsed.parts[1].fileName, "alarm8Qz.jpg");
    // The attachment must survive encoding and decoding byte for byte.
    EXPECT_TRUE(parsed.parts[1].bytes == Picture());
    EXPECT_EQ(peer.Mails()[0].find("d@x.example"), std::string::npos) << "Bcc stays out of the mail";
}

TEST(SmtpAgainstAiosmtpd, LoginClientWithAndWithoutAccount) {
    struct Case {
        const char* name;
        std::string serverUser, serverPassword;  // empty: no login required
        std::string user, password;
        int connect, send;
        std::string error;
    };
    // Each case starts its own peer. An empty server user means the peer wants no login. The
    // expected error is compared only over its own length, so "OK" and the numeric prefixes of the
    // failures need not match the whole text. The second case uses a password with non-ASCII
    // bytes.
    const std::vector<Case> cases = {
        {"no login wanted", "", "", "", "", 1, 1, "OK"},
        {"login", "kova", "s3cr\xc3\xa9t", "kova", "s3cr\xc3\xa9t", 1, 1, "OK"},
        {"wrong password", "kova", "s3cret", "kova", "guess", 0, 0, "535:Your Password isn't correct..."},
        {"login required, none given", "kova", "s3cret", "", "", 1, 0, "530:SMTP server error..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SmtpPeer peer(c.serverUser, c.serverPassword);
        CSimpleMailMessage message;
        message.sender = "kova@site.example";
        message.subject = "IP of KOVA Changed - Süd";
        message.body = "192.0.2.7\r\n.";
        message.AddRecipient("ops@x.example", "Ops");
        CSmtpAuthClient client("localhost", peer.port());
        EXPECT_EQ(client.Connect(c.user, c.password), c.connect);
        // SendMail is called only when Connect was expected to succeed. In the wrong-password
        // case, LastError is the text Connect left.
        if (c.connect) {
            EXPECT_EQ(client.SendMail(message), c.send);
        }
        EXPECT_EQ(client.LastError().substr(0, c.error.size()), c.error);
        client.Disconnect();
        // A stored mail exists only when SendMail was expected to succeed, so zero or one.
        ASSERT_EQ(peer.Mails().size(), static_cast<size_t>(c.send));
        if (!c.send) continue;
        const mail_test::ParsedMail parsed = ParseMail(peer.Mails()[0]);
        EXPECT_EQ(parsed.fields.at("subject"), "IP of KOVA Changed - Süd");
        EXPECT_EQ(parsed.fields.at("to"), "Ops <ops@x.example>");
        EXPECT_EQ(parsed.fields.at("x-mailer"), "<Didudero Varuro>");
        // "date-parsed" is a field the parse script adds; "1" means the mail's Date header was
        // parsed.
        EXPECT_EQ(parsed.fields.at("date-parsed"), "1");
        ASSERT_EQ(parsed.parts.size(), 1u);
        EXPECT_EQ(mail_test::Lf(parsed.parts[0].bytes), "192.0.2.7\n.\n") << "no empty line added at the end";
    }
}

TEST(SmtpScripted, FailuresEndTheDialogueWithTheirText) {
    struct Case {
        const char* name;
        std::string greeting;
        ScriptedServer::Answer answer;
        int connect, send;
        std::string error;
    };
    // An empty greeting makes the scripted server close at once. "HELO refused" answers 501 to
    // every line. The two "closed" cases return an empty answer, which closes the connection at
    // MAIL or after the message data.
    const std::vector<Case> cases = {
        {"greeting refused", "554 go away\r\n", Accepting, 0, 0, "Server didn't respond."},
        {"closed before the greeting", "", Accepting, 0, 0, "Server didn't respond."},
        {"HELO refused", "220 hi\r\n", [](const std::string&) { return std::string("501 no\r\n"); }, 0, 0,
         "501:SMTP server error"},
        {"closed at MAIL", "220 hi\r\n",
         [](const std::string& l) { return l.rfind("MAIL", 0) == 0 ? std::string() : Accepting(l); }, 1, 0,
         "Socket Error"},
        {"DATA refused", "220 hi\r\n",
         [](const std::string& l) { return l.rfind("DATA", 0) == 0 ? std::string("554 no\r\n") : Accepting(l); }, 1, 0,
         "554:SMTP server not ready for data"},
        {"closed after the data", "220 hi\r\n",
         [](const std::string& l) { return l == "<data>" ? std::string() : Accepting(l); }, 1, 0, "Socket Error"},
        {"replies in pieces and on many lines", "220-mail.example\r\n220-ready\r\n220 go\r\n",
         [](const std::string& l) {
             // Both the greeting and the HELO reply are continuation lines with "-" followed by a
             // final line, so the client must read to the last line of each reply before its next
             // command.
             return l.rfind("HELO", 0) == 0 ? std::string("250-mail.example\r\n250-SIZE 1000\r\n250 HELP\r\n")
                                            : Accepting(l);
         },
         1, 1, "OK"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.greeting, c.answer);
        CMultipartMail mail;
        mail.SetSender("kova@site.example");
        mail.AddRecipient("a@x.example", "");
        mail.SetBody("text");
        CSmtpConnection smtp("127.0.0.1", server.port());
        EXPECT_EQ(smtp.Connect(), c.connect) << smtp.LastError();
        if (c.connect) {
            EXPECT_EQ(smtp.SendMail(mail), c.send);
        }
        // The error text is compared whole, so successful cases must leave exactly "OK".
        EXPECT_EQ(smtp.LastError(), c.error);
        smtp.Disconnect();
        // After Disconnect the client must report not connected in every case, even after an
        // earlier failure.
        EXPECT_FALSE(smtp.IsConnected());
    }
}

TEST(SmtpScripted, HeaderTextsWithLineBreaksAreRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::string sender, subject, to, toName, cc;
        std::string error;
    };
    // Each of the first four cases puts a CR or LF into one header text: the subject, the sender,
    // the To address or the display name. The last case has only a Cc and no To, which the client
    // refuses as having no recipients.
    const std::vector<Case> cases = {
        {"subject", "k@x", "Alert\r\nBcc: victim@x", "a@x", "", "", "Line break in an address, name or subject"},
        {"sender", "k@x>\r\nRCPT TO:<victim@x", "s", "a@x", "", "", "Line break in an address, name or subject"},
        {"recipient", "k@x", "s", "a@x>\r\nRCPT TO:<victim@x", "", "", "Line break in an address, name or subject"},
        {"name", "k@x", "s", "a@x", "A\nB", "", "Line break in an address, name or subject"},
        {"only Cc", "k@x", "s", "", "", "c@x", "No Recipients"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server("220 hi\r\n", Accepting);
        CMultipartMail mail;
        mail.SetSender(c.sender);
        mail.SetSubject(c.subject);
        if (!c.to.empty()) mail.AddRecipient(c.to, c.toName);
        if (!c.cc.empty()) mail.AddRecipient(c.cc, "", COutgoingMail::kCc);
        CSmtpConnection smtp("127.0.0.1", server.port());
        // Connect still succeeds, since only the greeting and HELO pass before the mail is looked
        // at.
        ASSERT_EQ(smtp.Connect(), 1);
        EXPECT_EQ(smtp.SendMail(mail), 0);
        EXPECT_EQ(smtp.LastError(), c.error);
        smtp.Disconnect();
        // No MAIL or RCPT line reached the server, so the texts are checked before any envelope
        // command is sent.
        EXPECT_FALSE(Saw(server.lines(), "MAIL"));
        EXPECT_FALSE(Saw(server.lines(), "RCPT"));
    }

    // The login client refuses the same way.
    ScriptedServer server("220 hi\r\n", Accepting);
    CSimpleMailMessage message;
    message.sender = "k@x";
    message.subject = "IP\r\nBcc: victim@x";
    message.AddRecipient("a@x", "");
    CSmtpAuthClient client("127.0.0.1", server.port());
    ASSERT_EQ(client.Connect("", ""), 1);
    EXPECT_EQ(client.SendMail(message), 0);
    // The login client's texts end in "...", unlike CSmtpConnection's.
    EXPECT_EQ(client.LastError(), "Line break in an address, name or subject...");
    client.Disconnect();
    EXPECT_FALSE(Saw(server.lines(), "MAIL"));
}

TEST(SmtpScripted, LoginSendsTheBase64OfNameAndPasswordAfterEhlo) {
    // The server gives 235 only when the two lines after AUTH LOGIN are exactly these encoded
    // texts. Any other text falls through to Accepting's 250, and the check of the recorded lines
    // below catches it.
    ScriptedServer server("220 hi\r\n", [](const std::string& l) {
        if (l.rfind("AUTH LOGIN", 0) == 0) return std::string("334 VXNlcm5hbWU6\r\n");
        if (l == "a292YQ==") return std::string("334 UGFzc3dvcmQ6\r\n");
        if (l == "czNjcmV0") return std::string("235 ok\r\n");
        return Accepting(l);
    });
    CSmtpAuthClient client("127.0.0.1", server.port());
    ASSERT_EQ(client.Connect("kova", "s3cret"), 1) << client.LastError();
    client.Disconnect();
    const std::vector<std::string> lines = server.lines();
    // The recorded lines show the order: EHLO first, then AUTH LOGIN, then the encoded user name,
    // then the encoded password.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 5), "EHLO ");
    EXPECT_EQ(lines[1], "AUTH LOGIN");
    EXPECT_EQ(lines[2], "a292YQ==");
    EXPECT_EQ(lines[3], "czNjcmV0");

    ScriptedServer refusing("220 hi\r\n", [](const std::string& l) {
        return l.rfind("AUTH", 0) == 0 ? std::string("504 no\r\n") : Accepting(l);
    });
    CSmtpAuthClient other("127.0.0.1", refusing.port());
    EXPECT_EQ(other.Connect("kova", "s3cret"), 0);
    // A refusal of AUTH LOGIN is reported with the user-name text, led by the server's code.
    EXPECT_EQ(other.LastError(), "504:Your User Name isn't correct...");
}

TEST(SmtpScripted, ASilentServerTimesOutAndTheStopEventEndsAWaitAtOnce) {
    // Accepts, then says nothing until the client goes.
    kova_test::LoopbackListener silent([](int fd) { kova_test::ReadToEnd(fd, 20000); });

    CSmtpConnection smtp("127.0.0.1", silent.port());
    // The second value is the reply wait, as the reason "timed out after 100 ms" in
    // ASilentServerIsReportedAsATimeOut shows for {2000, 100}.
    smtp.SetTimeouts({2000, 200});
    EXPECT_EQ(smtp.Connect(), 0);
    EXPECT_EQ(smtp.LastError(), "Server didn't respond.");

    // Connect is given no time-outs here, so only the event, set 100 ms in by the thread below,
    // can end its wait early.
    plat::Event stop(true, false);
    CSmtpConnection waiting("127.0.0.1", silent.port());
    waiting.SetStopEvent(&stop);  // the reply time-out stays at its 30 seconds
    std::thread stopper([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.Set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waiting.Connect(), 0);
    stopper.join();
    // The bound of 20 seconds lies below both the 30-second reply wait and the silent peer's
    // 20-second hold, so passing shows the event, not a time-out or a close, ended Connect.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << "the stop event did not end the wait";
}

TEST(SmtpScripted, MustBeConnectedFirst) {
    CMultipartMail mail;
    mail.AddRecipient("a@x", "");
    // Port 1 on loopback is taken to have no listener, so Connect fails with the connect text.
    CSmtpConnection smtp("127.0.0.1", 1);
    EXPECT_EQ(smtp.SendMail(mail), 0);
    EXPECT_EQ(smtp.LastError(), "Must be connected");
    // Disconnect without a connection still returns 1.
    EXPECT_EQ(smtp.Disconnect(), 1);
    EXPECT_EQ(smtp.Connect(), 0);
    EXPECT_EQ(smtp.LastError(), "Unable to connect to server");
}

// Each mail client keeps its own text for a connection that cannot be made, and its log text
// says why in the system's words.
TEST(MailClients, AConnectToAClosedPortTellsTheSystemsReason) {
    kova_test::RefusingPort closed;
    // A zero port would mean no port could be set up to refuse, and the checks below would be
    // meaningless.
    ASSERT_NE(closed.port(), 0);
    CSmtpConnection smtp("127.0.0.1", closed.port());
    EXPECT_EQ(smtp.Connect(), 0);
    EXPECT_EQ(smtp.LastError(), "Unable to connect to server");
    // LastErrorWithReason adds the system's reason in parentheses after the client's own text.
    EXPECT_EQ(smtp.LastErrorWithReason(), "Unable to connect to server (Connection refused)");

    CSmtpAuthClient auth("127.0.0.1", closed.port());
    EXPECT_EQ(auth.Connect("user", "pw"), 0);
    EXPECT_EQ(auth.LastError(), "Unable to connect to server...");
    EXPECT_EQ(auth.LastErrorWithReason(), "Unable to connect to server... (Connection refused)");

    CPop3Client pop("127.0.0.1", closed.port(), "dvr", "pw");
    EXPECT_EQ(pop.Connect(), 0);
    EXPECT_EQ(pop.LastError(), "Unable to connect to server");
    // The POP3 client also gives the bare reason through LastReason.
    EXPECT_EQ(pop.LastReason(), "Connection refused");
    EXPECT_EQ(pop.LastErrorWithReason(), "Unable to connect to server (Connection refused)");
}

// A server that goes silent after the connection: the text stays the client's own, the reason
// tells the time-out.
TEST(MailClients, ASilentServerIsReportedAsATimeOut) {
    kova_test::LoopbackListener silent([](int fd) { kova_test::ReadToEnd(fd, 20000); });
    CSmtpConnection smtp("127.0.0.1", silent.port());
    smtp.SetTimeouts({2000, 100});
    EXPECT_EQ(smtp.Connect(), 0);
    // The reason names the reply wait set as the second time-out value.
    EXPECT_EQ(smtp.LastErrorWithReason(), "Server didn't respond. (timed out after 100 ms)");
}

}  // namespace
