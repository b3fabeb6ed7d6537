// Mail composition: base64, the header lines, the text part's wrapping, attachments line by
// line, and whole composed mails parsed back by a real MIME parser with their bytes intact.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "lib/mail/mail_text.h"
#include "lib/mail/mime_encoder.h"
#include "lib/mail/multipart_mail.h"
#include "smtp_peer.h"
#include "tests/support/temp_dir.h"

namespace {

using mail_test::ParseMail;

// Deterministic bytes covering all 256 values. For seed 1: i = 0 gives 7, i = 1 gives 131 + 7 =
// 138. A prefix does not depend on count, so Bytes(54, 2) equals the first 54 bytes of Bytes(55,
// 2).
std::string Bytes(size_t count, unsigned seed) {
    std::string b(count, '\0');
    for (size_t i = 0; i < count; ++i) b[i] = static_cast<char>((i * 131 + seed * 7 + (i >> 3)) & 0xFF);
    return b;
}

// Prepare must run before Header and Body. The composed mail is the header followed by the body.
std::string Prepared(CMultipartMail& mail) {
    mail.Prepare();
    return mail.Header() + mail.Body();
}

TEST(Base64, EncodesAndDecodesTheStandardVectors) {
    // The base64 standard vectors, covering one and two padding characters. The last entry adds a
    // high byte and a NUL.
    const std::vector<std::pair<std::string, std::string>> vectors = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {std::string("\xff\xfe\x00", 3), "//4A"},
    };
    CBase64Coder coder;
    for (const auto& [plain, coded] : vectors) {
        EXPECT_EQ(coder.Encode(plain), coded) << plain;
        std::vector<uint8_t> out;
        // Decode returns the number of bytes it decoded.
        EXPECT_EQ(coder.Decode(coded, out), static_cast<int>(plain.size())) << coded;
        EXPECT_EQ(std::string(out.begin(), out.end()), plain);
    }
    // 1000 bytes leaves one byte over a multiple of 3, so the encoding ends in "==" and is 1336
    // characters long.
    const std::string all = Bytes(1000, 3);
    std::vector<uint8_t> out;
    ASSERT_EQ(coder.Decode(coder.Encode(all), out), 1000);
    EXPECT_EQ(std::string(out.begin(), out.end()), all);
}

TEST(Base64, RefusesCharactersOutsideTheAlphabet) {
    CBase64Coder coder;
    // A byte above 127 whose low seven bits are 'A' must not pass for a letter.
    for (const std::string& bad : std::vector<std::string>{"Zm9v YmFy", "Zm9v\r\nYmFy", "Zm9v\xc1", "Zm*v", std::string("Zm\0v", 4)}) {
        // Out is filled beforehand: a refusal must empty it as well as return 0. The inputs are a
        // space, CR LF, 0xC1, '*' and an embedded NUL.
        std::vector<uint8_t> out{1, 2};
        EXPECT_EQ(coder.Decode(bad, out), 0) << bad;
        EXPECT_TRUE(out.empty());
    }
}

TEST(MailText, DateIsRfc5322InEnglishWithANumericZone) {
    // EST5EDT gives both a standard and a daylight offset. 14:05:03 UTC minus 5 h is 09:05:03, and
    // 17:46:40 UTC minus 4 h is 13:46:40. The zone is switched to UTC before comparing, so the
    // strings were fixed while EST5EDT was in force.
    setenv("TZ", "EST5EDT", 1);
    tzset();
    const std::string winter = mail::FormatMailDate(1078668303);  // 2004-03-07 14:05:03 UTC
    const std::string summer = mail::FormatMailDate(1090000000);  // 2004-07-16 17:46:40 UTC
    setenv("TZ", "UTC0", 1);
    tzset();
    EXPECT_EQ(winter, "Sun, 07 Mar 2004 09:05:03 -0500");
    EXPECT_EQ(summer, "Fri, 16 Jul 2004 13:46:40 -0400");
    EXPECT_EQ(mail::FormatMailDate(0), "Thu, 01 Jan 1970 00:00:00 +0000");
    unsetenv("TZ");
    tzset();
}

TEST(MailText, DotStuffingDoublesEveryLeadingPeriod) {
    // A line starts at the start of the text and after each CR LF. Every period there gains a
    // second one; periods elsewhere stay as they are.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {".\r\n", "..\r\n"},
        {".x\r\n", "..x\r\n"},
        {"a\r\n.\r\nb\r\n", "a\r\n..\r\nb\r\n"},
        {"a\r\n..b\r\n", "a\r\n...b\r\n"},
        {"a.b\r\n x.\r\n", "a.b\r\n x.\r\n"},
        {"a\n.b\r\n", "a\n.b\r\n"},  // no line starts after a bare LF
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(mail::DotStuff(in), out) << in;
}

TEST(MimeText, WrapsAtTheLastBlankOnceALineIsTooLong) {
    struct Case {
        std::string in, out;
    };
    // Width 10. In "aaaa bbbb cccc" the blanks are at 4 and 9, and the break falls at 9. "Küche
    // Tür Nord" is 14 characters in 16 bytes and breaks after "Tür". The 10-character line is 18
    // bytes long but is not over 10, so it stays whole.
    const std::vector<Case> cases = {
        {"short line", "short line"},
        {"aaaa bbbb cccc", "aaaa bbbb\r\ncccc"},       // 14 > 10: break at the last blank
        {"aaaa    bbbbbb", "aaaa\r\nbbbbbb"},         // blanks at the break are dropped
        {"aaaaaaaa\r\nbbbbbbbbb", "aaaaaaaa\r\nbbbbbbbbb"},  // CR LF starts a new count
        {"aaaaaaaaaaaaaaa bb", "aaaaaaaaaaaaaaa\r\nbb"},  // no blank in reach: the first after
        {"aaaaaaaaaaaaaaa", "aaaaaaaaaaaaaaa"},
        {"one\ntwo\rthree", "one\r\ntwo\r\nthree"},  // every line end becomes CR LF
        // Characters are counted, not bytes: UTF-8 text breaks where ASCII text would.
        {"K\xC3\xBC" "che T\xC3\xBCr Nord", "K\xC3\xBC" "che T\xC3\xBCr\r\nNord"},
        {"\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6",
         "\xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6\xC3\xBC \xC3\xA4\xC3\xB6"},  // 10 characters, 18 bytes
        {"\xE9\x96\x80\xE5\x8F\xA3 \xE9\x96\x80\xE5\x8F\xA3 \xE9\x96\x80\xE5\x8F\xA3 xy",
         "\xE9\x96\x80\xE5\x8F\xA3 \xE9\x96\x80\xE5\x8F\xA3 \xE9\x96\x80\xE5\x8F\xA3\r\nxy"},  // 3-byte characters
    };
    for (const Case& c : cases) EXPECT_EQ(CMimeTextPart::Wrap(c.in, 10), c.out) << c.in;
}

// The header order is From, To, Cc, Date, Subject, X-Mailer, MIME-Version, Content-Type. Cc is
// written even when empty, and To lists <address> entries joined by a comma with no space.
TEST(MimeMail, HeaderLinesInTheirOrder) {
    CMultipartMail mail;
    mail.SetSender("kova@site.example");
    mail.SetSubject("Camera Alert - CH3");
    mail.AddRecipient("a@x.example", "");
    mail.AddRecipient("b@x.example", "");
    mail.AddRecipient("hidden@x.example", "", COutgoingMail::kBcc);
    mail.SetBody("text");
    mail.Prepare();
    const std::string h = mail.Header();
    const size_t date = h.find("Date: ");
    ASSERT_NE(date, std::string::npos);
    const size_t dateEnd = h.find("\r\n", date);
    EXPECT_EQ(h.substr(0, date),
              "From: kova@site.example\r\n"
              "To: <a@x.example>,<b@x.example>\r\n"
              "Cc: \r\n");
    // The date comes from mail.Date() rather than a fixed time, so the check holds whenever it
    // runs.
    EXPECT_EQ(h.substr(date, dateEnd + 2 - date), "Date: " + mail::FormatMailDate(mail.Date()) + "\r\n");
    EXPECT_EQ(h.substr(dateEnd + 2),
              "Subject: Camera Alert - CH3\r\n"
              "X-Mailer: QN Mail\r\n"
              "MIME-Version: 1.0\r\n"
              "Content-Type: multipart/mixed; boundary=QN_MAIL_PaRt_BoUnDaRy_05151998\r\n\r\n");
    EXPECT_EQ(h.find("hidden"), std::string::npos) << "Bcc recipients get no header";
}

// Attachments are base64 in lines of 54 raw bytes, which is 72 characters. 54 bytes give one line;
// 55 bytes give a full line and a second line holding the last byte.
TEST(MimeMail, AttachmentLinesOfFiftyFourBytes) {
    kova_test::TempDir dir;
    const std::string fiftyFour = dir.file("a.bin"), fiftyFive = dir.file("b.bin");
    ASSERT_TRUE(kova_test::WriteWholeFile(fiftyFour, Bytes(54, 1)));
    ASSERT_TRUE(kova_test::WriteWholeFile(fiftyFive, Bytes(55, 2)));
    CBase64Coder b64;
    const std::string head = "Content-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=";
    for (const auto& [path, lines] : std::vector<std::pair<std::string, std::string>>{
             {fiftyFour, b64.Encode(Bytes(54, 1)) + "\r\n\r\n\r\n"},
             {fiftyFive, b64.Encode(Bytes(54, 2).substr(0, 54)) + "\r\n" + b64.Encode(Bytes(55, 2).substr(54)) + "\r\n\r\n"}}) {
        CMultipartMail mail;
        mail.AddPart(path, MimePartInfo::kFile);
        const std::string body = Prepared(mail);
        const size_t at = body.find(head);
        ASSERT_NE(at, std::string::npos);
        // The part's data begins after the blank line that ends its own headers.
        const size_t data = body.find("\r\n\r\n", at) + 4;
        EXPECT_EQ(body.substr(data, lines.size()), lines);
    }
    // One leftover byte encodes to 4 characters, two of them padding.
    EXPECT_EQ(b64.Encode(Bytes(55, 2).substr(54)).size(), 4u);
}

// The parts are added as file, missing file, text, but the body comes out as SetBody text, then
// added text, then the attachment.
TEST(MimeMail, TextPartFirstAndAMissingFileAddsOnlyItsBoundary) {
    kova_test::TempDir dir;
    const std::string file = dir.file("snap.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(file, "JPEG"));
    CMultipartMail mail;
    mail.AddRecipient("a@x", "");
    mail.AddPart(file, MimePartInfo::kFile);
    mail.AddPart(dir.file("gone.jpg"), MimePartInfo::kFile);
    mail.AddPart("  added text  ", MimePartInfo::kText);
    mail.SetBody("the body");
    mail.Prepare();
    const std::string body = mail.Body();
    const std::string boundary = "--QN_MAIL_PaRt_BoUnDaRy_05151998";
    EXPECT_EQ(body.rfind("This is a multi-part message in MIME format.\r\n\r\n" + boundary + "\r\n", 0), 0u);
    const size_t first = body.find("the body"), second = body.find("added text"), attached = body.find("snap.jpg");
    EXPECT_LT(first, second);
    EXPECT_LT(second, attached);
    // The missing file: its boundary line and straight the closing one.
    EXPECT_NE(body.find(boundary + "\r\n" + boundary + "--\r\n"), std::string::npos) << body;

    // Prepared again, the mail is the same, and building mails adds no writers.
    const size_t writers = CMimeAgentRegistry::Instance().Count();
    CMultipartMail other;
    EXPECT_EQ(CMimeAgentRegistry::Instance().Count(), writers);
    mail.Prepare();
    EXPECT_EQ(mail.Body(), body);
}

TEST(MimeMail, ParsedBackByAMimeParserWithEveryByteIntact) {
    kova_test::TempDir dir;
    // 23457 bytes is 434 × 54 + 21, so the last line holds 21 bytes, which is 28 characters.
    const std::string picture = Bytes(23457, 5);  // not a multiple of 54
    const std::string path = dir.file("alarm2xY9.jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(path, picture));
    // 1500 characters exceed SMTP's 1000-octet line limit.
    const std::string longLine(1500, 'x');  // longer than SMTP allows on one line
    struct Case {
        const char* name;
        std::string subject, body;
        std::string displayName;
        bool expectBase64Text;
    };
    // Periods alone keep the text part plain. Long lines and non-ASCII text make it base64, as
    // expectBase64Text states.
    const std::vector<Case> cases = {
        {"periods", "Camera Alert - CH3", ".\r\n.hidden\r\nline\r\n..", "", false},
        {"long lines", "Camera Alert - Gate", "word " + std::string(300, 'w') + " " + longLine + " end", "", true},
        {"UTF-8 names", "Camera Alert - Eingang Süd 北門", "Kamera Süd\r\n.ünd", "Jürgen Ødegård", true},
    };
    for (const Case& c : cases) {
        CMultipartMail mail;
        mail.SetSender("kova@site.example");
        mail.SetSubject(c.subject);
        mail.AddRecipient("a@x.example", c.displayName);
        mail.AddRecipient("b@x.example", "");
        mail.AddRecipient("c@x.example", "", COutgoingMail::kCc);
        mail.SetBody(c.body);
        mail.AddPart(path, MimePartInfo::kFile, "", 4, 1);
        const std::string raw = Prepared(mail);
        const mail_test::ParsedMail parsed = ParseMail(raw);
        SCOPED_TRACE(c.name);
        // The parser must report no defects and must be able to parse the Date field.
        EXPECT_EQ(parsed.fields.at("defects"), "0");
        EXPECT_EQ(parsed.fields.at("subject"), c.subject);
        EXPECT_EQ(parsed.fields.at("date-parsed"), "1");
        EXPECT_NE(parsed.fields.at("to").find("b@x.example"), std::string::npos);
        if (!c.displayName.empty()) {
            EXPECT_NE(parsed.fields.at("to").find(c.displayName), std::string::npos);
        }
        EXPECT_EQ(parsed.fields.at("cc"), "c@x.example");
        ASSERT_EQ(parsed.parts.size(), 2u);
        EXPECT_EQ(parsed.parts[0].type, "text/plain");
        EXPECT_EQ(parsed.parts[0].charset, "utf-8");
        // The text comes back exactly as Wrap at width 76 produced it, with line ends compared as
        // LF.
        EXPECT_EQ(mail_test::Lf(parsed.parts[0].bytes), mail_test::Lf(CMimeTextPart::Wrap(c.body, 76))) << "text as wrapped";
        // Looks for base64 within 90 bytes from the text part's Content-Type.
        const std::string textHeader = raw.substr(raw.find("Content-Type: text/plain"), 90);
        EXPECT_EQ(textHeader.find("base64") != std::string::npos, c.expectBase64Text) << textHeader;
        EXPECT_EQ(parsed.parts[1].type, "application/octet-stream");
        EXPECT_EQ(parsed.parts[1].fileName, "alarm2xY9.jpg");
        EXPECT_TRUE(parsed.parts[1].bytes == picture) << "attachment bytes differ";
    }
}

// A file name with non-ASCII letters, a blank and quotes comes back unchanged from the parser.
TEST(MimeMail, UnicodeFileNamesSurviveAsFileNames) {
    kova_test::TempDir dir;
    const std::string path = dir.file("Süd \"Tor\".jpg");
    ASSERT_TRUE(kova_test::WriteWholeFile(path, "JPEG"));
    CMultipartMail mail;
    mail.AddRecipient("a@x", "");
    mail.AddPart(path, MimePartInfo::kFile);
    const mail_test::ParsedMail parsed = ParseMail(Prepared(mail));
    ASSERT_EQ(parsed.parts.size(), 1u);
    EXPECT_EQ(parsed.parts[0].fileName, "Süd \"Tor\".jpg");
    EXPECT_EQ(parsed.parts[0].bytes, "JPEG");
}

}  // namespace
