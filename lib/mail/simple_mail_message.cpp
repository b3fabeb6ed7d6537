/*
 * Fills and reads a simple mail message. The constructor presets a dated announcement, and the
 * process-wide default sender sits behind a mutex. ParseRecipients splits recipient lists.
 * ParseHeader unfolds the raw header into fields, looks up From, To, Date, Subject and Cc by name
 * without regard to case, and copies their values into the message. UnstuffBody undoes period
 * doubling in a retrieved body.
 */
#include "lib/mail/simple_mail_message.h"

#include <mutex>
#include <optional>

#include "platform/base/systime.h"
#include "platform/net/socket_address.h"

namespace {

// Guards g_defaultSender, which SetDefaultSender may change while another thread builds a message.
std::mutex g_senderLock;
std::string g_defaultSender = "dvr@localhost";

// Compares ASCII letters without regard to case; other bytes must match exactly.
bool SameLetters(char a, char b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    return lower(a) == lower(b);
}

// The header's fields, each unfolded (a line that begins with a blank or a tab goes on the
// one before it).
std::vector<std::string> HeaderFields(const std::string& header) {
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < header.size()) {
        size_t end = header.find('\n', at);
        std::string line = header.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        at = end == std::string::npos ? header.size() : end + 1;
        // A continuation line is appended together with its leading blank; one that comes before
        // any field is dropped, as is every empty line.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !fields.empty()) {
            fields.back() += line;
        } else if (!line.empty()) {
            fields.push_back(std::move(line));
        }
    }
    return fields;
}

// The value of the first field called `name`, from after the colon and the blanks after it.
std::optional<std::string> FieldValue(const std::vector<std::string>& fields, const std::string& name) {
    for (const std::string& f : fields) {
        // The name must be followed directly by the colon: "subject:  Hi" yields "Hi", but
        // "Subject : Hi" is skipped.
        if (f.size() <= name.size() || f[name.size()] != ':') continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) same = SameLetters(f[i], name[i]);
        if (!same) continue;
        size_t from = name.size() + 1;
        while (from < f.size() && (f[from] == ' ' || f[from] == '\t')) ++from;
        return f.substr(from);
    }
    return std::nullopt;
}

}  // namespace

CSimpleMailMessage::CSimpleMailMessage()
    : sender(DefaultSender()),
      subject("IP of Didudero Varuro Changed - " + plat::FormatLocalTime("%d/%m/%Y %H:%M:%S", plat::TimeNow())),
      body(plat::OwnIpv4Address()),
      date(plat::TimeNow()) {}

void CSimpleMailMessage::SetDefaultSender(const std::string& address) {
    std::lock_guard<std::mutex> lock(g_senderLock);
    g_defaultSender = address;
}

std::string CSimpleMailMessage::DefaultSender() {
    std::lock_guard<std::mutex> lock(g_senderLock);
    return g_defaultSender;
}

bool CSimpleMailMessage::ParseRecipients(const std::string& text) {
    size_t at = 0;
    while (true) {
        const size_t cut = text.find(';', at);
        // Example: "Ann <a@x>;b@y" adds ("a@x", "Ann ") and ("b@y", ""); an empty text or a
        // trailing ';' adds a pair with an empty address.
        const std::string piece = text.substr(at, cut == std::string::npos ? std::string::npos : cut - at);
        const size_t open = piece.find('<');
        if (open == std::string::npos) {
            AddRecipient(piece, std::string());
        } else {
            const size_t close = piece.find('>', open);
            if (close == std::string::npos) return false;
            AddRecipient(piece.substr(open + 1, close - open - 1), piece.substr(0, open));
        }
        if (cut == std::string::npos) return true;
        at = cut + 1;
    }
}

int CSimpleMailMessage::ParseHeader() {
    const std::vector<std::string> fields = HeaderFields(header);
    const std::optional<std::string> from = FieldValue(fields, "From");
    // Each field is applied as soon as it is found, so a 0 result can still have changed the
    // sender and the recipients.
    if (!from) return 0;
    sender = *from;
    const std::optional<std::string> to = FieldValue(fields, "To");
    if (!to) return 0;
    ParseRecipients(*to);
    if (!FieldValue(fields, "Date")) return 0;
    date = plat::TimeNow();
    const std::optional<std::string> subjectValue = FieldValue(fields, "Subject");
    if (!subjectValue) return 0;
    subject = *subjectValue;
    if (const std::optional<std::string> cc = FieldValue(fields, "Cc")) ParseRecipients(*cc);
    return 1;
}

void CSimpleMailMessage::UnstuffBody() {
    if (body.compare(0, 4, "..\r\n") == 0) body.erase(0, 1);
    // Searching again from at + 3 lets a shared CRLF be matched twice: "\r\n..\r\n..\r\n" becomes
    // "\r\n.\r\n.\r\n".
    for (size_t at = body.find("\r\n..\r\n"); at != std::string::npos; at = body.find("\r\n..\r\n", at + 3))
        body.erase(at + 2, 1);
}
