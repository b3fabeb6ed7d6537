/*
 * Writes the parts of a multipart mail into a growing body string. The text writer wraps the text,
 * then sends it as 7-bit or base64. The attachment writer names the file and base64-codes its
 * bytes as they are read from disk. Each writer emits its own header through BuildPartHeader
 * before the content. A program-wide registry, guarded by a mutex, keeps one writer per part kind
 * and hands them out by kind.
 */
#include "lib/mail/mime_parts.h"


#include <cerrno>

#include "lib/mail/mail_text.h"
#include "lib/mail/mime_encoder.h"
#include "platform/base/file_handle.h"

namespace {

// A parameter value in quotes, with the quote and backslash escaped.
std::string Quoted(const std::string& value) {
    std::string out = "\"";
    for (const char c : value) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// `name`="value", or for a UTF-8 value its RFC 2231 form name*=UTF-8''percent-coded.
std::string NameParameter(const std::string& name, const std::string& value) {
    // An ASCII value is only quoted. Any other value is percent-coded byte by byte, so the bytes
    // C3 A9 become %C3%A9.
    if (mail::IsAscii(value)) return name + "=" + Quoted(value);
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = name + "*=UTF-8''";
    for (const char ch : value) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
            c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Only '/' counts as a separator. A path without one is returned whole as the name.
std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// RFC 5321 caps a line at 998 bytes; a text with a longer line travels in base64 instead.
constexpr size_t kMaxLineBytes = 998;

bool HasOverlongLine(const std::string& text) {
    size_t start = 0;
    // The test is `<=` so an empty text, or a last line after the final CR LF, is still measured.
    // `end + 2` then passes the size and ends the loop.
    while (start <= text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        if (end - start > kMaxLineBytes) return true;
        start = end + 2;
    }
    return false;
}

// Where character `n` (from 0) of the UTF-8 `line` starts; its size when it has no more.
// Lines are measured in characters, so a name in UTF-8 is not broken sooner than one in
// ASCII.
size_t OffsetOfCharacter(const std::string& line, size_t n) {
    for (size_t i = 0; i < line.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character and are not counted. Only lead bytes use
        // up `n`.
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;  // inside a character
        if (n-- == 0) return i;
    }
    return line.size();
}

}  // namespace

std::string CMimeTextPart::Wrap(const std::string& text, int lineLength) {
    const std::string normal = mail::NormaliseLineEnds(text);
    // A zero or negative length is treated as 1, so every line has a limit.
    const size_t limit = lineLength > 0 ? static_cast<size_t>(lineLength) : 1;
    std::string out;
    size_t start = 0;
    for (;;) {
        size_t end = normal.find("\r\n", start);
        const bool last = end == std::string::npos;
        std::string line = normal.substr(start, (last ? normal.size() : end) - start);
        // `over` is where character `limit` starts, so the line is too long while `over` lies
        // inside it. Each pass cuts one line off the front and measures the rest again.
        for (size_t over = OffsetOfCharacter(line, limit); over < line.size(); over = OffsetOfCharacter(line, limit)) {
            // The last blank within the first limit + 1 characters, else the first blank after.
            size_t blank = line.rfind(' ', over);
            // rfind also looks at `over` itself. With limit 5, "hello world" breaks at the blank
            // at 5, giving "hello" and "world". A blank at 0 would leave an empty line, so the
            // search goes forward instead.
            if (blank == std::string::npos || blank == 0) blank = line.find(' ', over);
            // No blank from here on: the rest of the line stays unbroken.
            if (blank == std::string::npos) break;
            size_t keep = blank;
            while (keep > 0 && line[keep - 1] == ' ') --keep;
            size_t next = line.find_first_not_of(' ', blank);
            // Blanks both before and after the break point mean the line is only blanks. It is
            // kept whole rather than turned into empty lines.
            if (keep == 0 && next == std::string::npos) break;
            out += line.substr(0, keep) + "\r\n";
            line = next == std::string::npos ? std::string() : line.substr(next);
        }
        out += line;
        if (last) break;
        // Puts back the line end that the text itself had.
        out += "\r\n";
        start = end + 2;
    }
    return out;
}

std::string CMimeTextPart::BuildPartHeader(const MimePartInfo& part) const {
    return "Content-Type: " + GetContentType() + "; charset=UTF-8" + part.parameter + "\r\n";
}

void CMimeTextPart::AppendPart(const MimePartInfo& part, std::string& body) const {
    // Wrapping comes first, so the ASCII check, the long-line check and the coding all see the
    // wrapped text.
    const std::string text = Wrap(part.content, lineLength_);
    body += BuildPartHeader(part);
    // Text that is not plain ASCII, or has a line too long for SMTP, travels in base64 so
    // every byte arrives as written.
    if (mail::IsAscii(text) && !HasOverlongLine(text)) {
        body += "Content-Transfer-Encoding: 7Bit\r\n\r\n";
        body += text;
        return;
    }
    body += "Content-Transfer-Encoding: base64\r\n\r\n";
    CBase64Coder base64;
    // 57 bytes are 19 groups of three, so every chunk but the last codes to exactly 76 characters
    // with no "=".
    constexpr size_t kLineBytes = 57;  // 76 characters a line
    for (size_t at = 0; at < text.size(); at += kLineBytes) body += base64.Encode(text.substr(at, kLineBytes)) + "\r\n";
}

std::string CAttachmentPart::BuildPartHeader(const MimePartInfo& part) const {
    // The name after the path's last slash serves as both the Content-Type `file` parameter and
    // the Content-Disposition filename. The header ends with the empty line before the data.
    const std::string name = FileNameOf(part.content);
    return "Content-Type: " + GetContentType() + "; " + NameParameter("file", name) + part.parameter +
           "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; " +
           NameParameter("filename", name) + "\r\n\r\n";
}

void CAttachmentPart::AppendPart(const MimePartInfo& part, std::string& body) const {
    const plat::UniqueFd file = plat::OpenFile(part.content, plat::FileAccess::kRead);
    // A file that cannot be opened adds neither header nor data.
    if (!file) return;
    body += BuildPartHeader(part);
    AppendEncodedFile(file.get(), body);
}

void CAttachmentPart::AppendEncodedFile(int fd, std::string& body) const {
    // 54 bytes are 18 groups of three, so each full block codes to 72 characters with no "=". Only
    // the last line can carry padding.
    constexpr size_t kBlock = 54;
    CBase64Coder base64;
    uint8_t block[kBlock];
    for (;;) {
        size_t got = 0;
        bool failed = false;
        // Reads are repeated until the block is full, so line breaks fall every 54 bytes however
        // the reads come back. A read of 0, the end of the file, stops the filling.
        while (got < kBlock) {
            const long n = plat::ReadSome(fd, block + got, kBlock - got);
            if (n < 0) failed = true;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        // On a read error, the partly filled block is dropped and only the closing CR LF follows.
        if (failed) break;
        body += base64.Encode(block, got) + "\r\n";
        // A short block means the end of the file. A file whose size is a multiple of 54 ends with
        // one empty line, from the final read of 0 bytes.
        if (got < kBlock) break;
    }
    body += "\r\n";
}

CMimeAgentRegistry& CMimeAgentRegistry::Instance() {
    static CMimeAgentRegistry registry;
    return registry;
}

void CMimeAgentRegistry::Register(std::unique_ptr<CMimeContentAgent> agent) {
    std::lock_guard<std::mutex> hold(lock_);
    // The check runs under the lock, so two mails registering at once still keep one agent per
    // kind. A refused agent is freed when the parameter goes out of scope.
    for (const auto& a : agents_)
        if (a->IsKind(agent->Kind())) return;
    agents_.push_back(std::move(agent));
}

const CMimeContentAgent* CMimeAgentRegistry::Find(int kind) const {
    std::lock_guard<std::mutex> hold(lock_);
    // The pointer is returned after the lock is released. The registry has no way to remove an
    // agent, so the pointer stays valid.
    for (const auto& a : agents_)
        if (a->IsKind(kind)) return a.get();
    return nullptr;
}

size_t CMimeAgentRegistry::Count() const {
    std::lock_guard<std::mutex> hold(lock_);
    return agents_.size();
}
