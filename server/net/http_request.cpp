/*
 * Turns the bytes of a web request into its answer. HeadReader collects head lines until an empty
 * line. Answer splits the first line into method, path and version, checks the first Authorization
 * header through the caller's login callback, and builds a status head, a date and the page, with
 * the date line closing the head.
 */
#include "server/net/http_request.h"

#include <strings.h>

#include <cctype>
#include <vector>

#include "lib/mail/mime_encoder.h"

namespace http_request {
namespace {

const char* const kOk = " 200 OK\nServer: KOVA\nConnection: close\n";
const char* const kBadRequest = " 400 Bad Request\nServer: KOVA\nConnection: close\n\n";
const char* const kUnauthorized =
    " 401 Unauthorized\nServer: KOVA\nWWW-Authenticate: Basic realm=\"KOVA\"\nConnection: close\n\n";
const char* const kNotImplemented = " 501 Not Implemented\nServer: KOVA\nConnection: close\n\n";

std::vector<std::string> Tokens(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < line.size()) {
        // Spaces, tabs and line ends separate tokens, so "GET / HTTP/1.0\n" gives GET, / and
        // HTTP/1.0.
        const size_t start = line.find_first_not_of(" \t\n", at);
        if (start == std::string::npos) break;
        const size_t end = line.find_first_of(" \t\n", start);
        out.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
        at = end == std::string::npos ? line.size() : end;
    }
    return out;
}

// Every occurrence of `word` taken out of `text`.
void RemoveAll(std::string& text, const std::string& word) {
    // After an erase the same position is checked again, so removing "ab" from "aabb" leaves
    // nothing.
    for (size_t at = 0; at + word.size() <= text.size();) {
        if (text.compare(at, word.size(), word) == 0) text.erase(at, word.size());
        else ++at;
    }
}

// `text` without blanks and line ends at either end.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

bool Authorised(const std::vector<std::string>& lines, const Context& context) {
    for (const std::string& line : lines) {
        // Only the first line that holds the header decides; later ones are not read, and a head
        // without one is refused.
        if (line.find("Authorization:") == std::string::npos) continue;
        std::string text = line;
        RemoveAll(text, "Authorization:");
        text = Trimmed(text);
        // The scheme is the first word only (browsers and tools differ in its letter case):
        // the credentials after it may hold the same letters.
        const size_t end = text.find_first_of(" \t");
        // Only a first word of exactly five letters equal to Basic in any letter case is dropped;
        // otherwise the whole text is decoded.
        if (end == 5 && strncasecmp(text.c_str(), "Basic", end) == 0)
            text = Trimmed(text.substr(end));
        const std::string decoded = DecodeBase64(text);
        // The credentials end at the first NUL byte and split at the first colon, so
        // name:pass:word gives name and pass:word, and text without a colon is all name with an
        // empty password.
        const std::string credentials = decoded.substr(0, decoded.find('\0'));
        const size_t colon = credentials.find(':');
        const std::string name = credentials.substr(0, colon);
        const std::string password = colon == std::string::npos ? std::string() : credentials.substr(colon + 1);
        // With no login callback set, every request is unauthorised.
        return context.login && context.login(name, password);
    }
    return false;
}

std::string GmtDate(time_t now) {
    struct tm gmt {};
    gmtime_r(&now, &gmt);
    char text[64];
    // The format ends in two line ends: the date is the last header line and the empty line after
    // it closes the head before the page.
    const size_t n = strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT\n\n", &gmt);
    return std::string(text, n);
}

}  // namespace

HeadReader::State HeadReader::Add(const uint8_t* data, size_t size, size_t* used) {
    *used = 0;
    while (*used < size) {
        const char c = static_cast<char>(data[(*used)++]);
        if (++total_ > kMaxHeadBytes) return State::TooLarge;
        // Carriage returns are dropped without touching previous_, so both \r\n\r\n and \n\n end
        // the head; every byte, dropped or not, counts toward the 8192 limit.
        if (c == '\r') continue;
        if (c == '\n') {
            if (previous_ == '\n') return State::Complete;
            line_ += c;
            lines_.push_back(std::move(line_));
            line_.clear();
        } else {
            line_ += c;
        }
        previous_ = c;
    }
    return State::NeedMore;
}

// The address as page text: the letters, digits, dots, colons and hyphens of a host name or
// an address stand as they are, anything else as a numeric character reference, which can
// neither end the attribute nor the script's string it stands in.
static std::string PageText(const std::string& address) {
    std::string out;
    for (const char c : address) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == ':' ||
            c == '-')
            out += c;
        else
            out += "&#" + std::to_string(static_cast<unsigned char>(c)) + ";";
    }
    return out;
}

std::string Page(const std::string& rawAddress) {
    const std::string address = PageText(rawAddress);
    // The escaped address appears twice, in the CODEBASE link and in the script's string.
    return "<html><head><title>KOVA Okarin 3.5</title>\n </head>\n <BODY><object ID=\"Connection1\"  width=\"0\" "
           "height=\"0\" classid=\"clsid:3A6E91C2-5B7D-4E08-9C41-D2F7A08B6E35\"CODEBASE=\"http://" +
           address +
           ":7741/Okarin.cab\" ></OBJECT> \n </BODY> \n <script language=\"VBScript\">\n Connection1.RemoteIPAddr = \"" +
           address + "\"  \n </script> </html>\n";
}

std::string Answer(const std::vector<std::string>& lines, const Context& context) {
    const std::vector<std::string> request = lines.empty() ? std::vector<std::string>() : Tokens(lines[0]);
    // Fewer than three tokens, an empty head included, get the 400 answer before any login check.
    if (request.size() < 3) return kBadRequest;
    const std::string& version = request[2];
    if (!Authorised(lines, context)) return version + kUnauthorized;
    if (request[0].find("GET") == std::string::npos) return version + kNotImplemented;
    // A path naming Zelt.jpg gets an empty answer, so nothing is sent.
    if (request[1].find("Zelt.jpg") != std::string::npos) return std::string();
    return version + kOk + "Last-Modified: " + GmtDate(context.now) + Page(context.serverAddress);
}

std::string BadRequest() { return kBadRequest; }

std::string DecodeBase64(const std::string& text) {
    std::vector<uint8_t> bytes;
    CBase64Coder().Decode(text, bytes);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace http_request
