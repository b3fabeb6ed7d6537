// What mail servers send back: SMTP replies, POP3 status lines, a retrieved announcement
// mail with its header fields and announced address, and a POP3 capability list. The first byte picks the reader, the
// second the piece size the bytes arrive in.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "lib/mail/pop3_client.h"
#include "lib/mail/pop3_reply.h"
#include "lib/mail/simple_mail_message.h"
#include "lib/mail/smtp_reply.h"
#include "server/mail/ip_announce_service.h"

namespace {

// Readers in order, with kReaders as their count. The first byte modulo 4 picks one, so byte 5
// picks kPop3Status.
enum : uint8_t { kSmtp, kPop3Status, kAnnouncement, kCapabilities, kReaders };

// Seed layout: the reader byte, the piece-size byte that FeedInPieces reads, then the text.
FuzzSeed Tagged(uint8_t which, uint8_t piece, const std::string& text) {
    FuzzSeed s = {which, piece};
    s.insert(s.end(), text.begin(), text.end());
    return s;
}

const char* Chars(const uint8_t* p) { return reinterpret_cast<const char*>(p); }

template <class Parser>
void Feed(Parser& parser, const uint8_t* data, size_t size) {
    // Feeding stops once a piece is not wholly taken or the parser no longer needs more. A parser
    // claiming more bytes than it was given aborts the run.
    FeedInPieces(data, size, [&](const uint8_t* p, size_t n) {
        size_t used = 0;
        parser.Feed(Chars(p), n, &used);
        if (used > n) std::abort();
        return used == n && parser.state() == Parser::State::NeedMore;
    });
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    // Built from kIpAnnouncePrefix, so the announcement seed's Subject carries that prefix ahead
    // of an address.
    const std::string subject = std::string(kIpAnnouncePrefix) + " - 10.0.0.7";
    return {
        Tagged(kSmtp, 5, "250-mail.example\r\n250-AUTH LOGIN PLAIN\r\n250 8BITMIME\r\n"),
        Tagged(kSmtp, 200, "334 VXNlcm5hbWU6\r\n"),
        Tagged(kPop3Status, 3, "+OK 2 320\r\n"),
        Tagged(kPop3Status, 50, "-ERR no such message\r\n"),
        Tagged(kCapabilities, 4, "TOP\r\nUSER\r\nSASL PLAIN\r\nstls\r\n.\r\n"),
        Tagged(kAnnouncement, 40,
               "From: kova@example\r\nTo: Guard<guard@example>;desk@example\r\nCc: chief@example\r\n"
               "Date: Tue, 15 Dec 2026 01:00:00 +0000\r\nSubject: " + subject +
                   "\r\n\r\n10.0.0.7\r\n..\r\nend\r\n.\r\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no reader byte and is ignored.
    if (size < 1) return 0;
    const uint8_t which = data[0] % kReaders;
    // The remaining bytes start with the piece-size byte that FeedInPieces reads.
    ++data;
    --size;
    if (which == kSmtp) {
        SmtpReplyParser reply;
        Feed(reply, data, size);
        // Whatever arrives, the kept reply text must stay within the parser's bound.
        if (reply.text().size() > SmtpReplyParser::kKeptBytes) std::abort();
    } else if (which == kPop3Status) {
        Pop3StatusLine line;
        Feed(line, data, size);
        if (line.text().size() > Pop3StatusLine::kMaxLineBytes) std::abort();
    } else if (which == kCapabilities) {
        Pop3MultiLine reader(CPop3Client::kMaxCapabilityBytes);
        Feed(reader, data, size);
        // Runs the STLS test on whatever the capped reader gathered; its answer is not checked.
        Pop3OffersStls(reader.text());
    } else {
        Pop3MultiLine reader(CPop3Client::kMaxMessageBytes);
        Feed(reader, data, size);
        // Only a complete listing within the message cap goes on to be read as a mail.
        if (reader.state() != Pop3MultiLine::State::Complete || reader.TooLarge()) return 0;
        CSimpleMailMessage message;
        // The mail is split, unstuffed, searched for an announced address, and then its recipient
        // header fields are parsed.
        CPop3Client::ReadRetrievedMail(reader.text(), message);
        message.UnstuffBody();
        AnnouncedAddress(message.body);
        message.ParseRecipients(message.header);
    }
    return 0;
}
