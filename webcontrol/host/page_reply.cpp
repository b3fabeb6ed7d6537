/*
 * Turns the raw bytes of the server's answer into a status, a Basic-challenge flag and a body, and
 * builds the GET request that produces them. ParsePageReply finds the blank line that ends the
 * head and reads the three-digit status from the first line. It then scans the other header lines
 * for a Basic WWW-Authenticate challenge. BuildPageRequest base64-encodes user:password for the
 * Authorization header.
 */
#include "webcontrol/host/page_reply.h"

#include <cstring>

#include "lib/mail/mime_encoder.h"
#include "platform/base/files.h"
#include "webcontrol/host/viewer_page.h"

namespace okarin {

namespace {

bool StartsNoCase(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && plat::EqualNoCase(text.substr(0, word.size()), word);
}

// Only the end loses '\r', so a CRLF line cut at its '\n' comes out bare.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<PageReply> ParsePageReply(std::string_view bytes) {
    // The head ends at the first empty line.
    size_t headEnd = std::string_view::npos, bodyStart = 0;
    // The scan stops past kMaxReplyHeadBytes, so an oversized head is never searched to its end.
    // Example: in "HTTP/1.0 200 OK\n\nhi" the '\n' at 15 is followed by '\n', giving headEnd 15
    // and bodyStart 17.
    for (size_t i = 0; i < bytes.size() && i <= kMaxReplyHeadBytes; ++i) {
        if (bytes[i] != '\n') continue;
        if (i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            headEnd = i;
            bodyStart = i + 2;
            break;
        }
        if (i + 2 < bytes.size() && bytes[i + 1] == '\r' && bytes[i + 2] == '\n') {
            headEnd = i;
            bodyStart = i + 3;
            break;
        }
    }
    if (headEnd == std::string_view::npos || headEnd > kMaxReplyHeadBytes) return std::nullopt;
    const std::string_view head = bytes.substr(0, headEnd);
    const std::string_view body = bytes.substr(bodyStart);
    if (body.size() > kMaxViewerPageBytes) return std::nullopt;

    const size_t firstEnd = head.find('\n');
    const std::string_view statusLine = Trim(head.substr(0, firstEnd));
    if (!StartsNoCase(statusLine, "HTTP/1.")) return std::nullopt;
    const size_t blank = statusLine.find(' ');
    // Example "HTTP/1.1 401 Unauthorized": blank is 8 and the digits at 9 to 11 give 401. Index 12
    // must then be a space or the line's end, so a four-digit status is refused.
    if (blank == std::string_view::npos || statusLine.size() < blank + 4) return std::nullopt;
    int status = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') return std::nullopt;
        status = status * 10 + (statusLine[i] - '0');
    }
    if (statusLine.size() > blank + 4 && statusLine[blank + 4] != ' ') return std::nullopt;

    PageReply reply;
    reply.status = status;
    reply.body = std::string(body);
    // Header lines follow the status line; a head of one line has none.
    std::string_view rest = firstEnd == std::string_view::npos ? std::string_view() : head.substr(firstEnd + 1);
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        const std::string_view line = Trim(rest.substr(0, nl));
        rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
        constexpr std::string_view kChallenge = "WWW-Authenticate:";
        // The flag is set on any status; the fetcher also requires 401 before asking.
        if (StartsNoCase(line, kChallenge) && StartsNoCase(Trim(line.substr(kChallenge.size())), "Basic"))
            reply.asksBasic = true;
    }
    return reply;
}

std::string BuildPageRequest(const std::string& host, const std::string& user, const std::string& password,
                             bool withCredentials) {
    // HTTP/1.0 makes the server close after its answer, which is how the receiver knows the reply
    // is complete.
    std::string request = "GET / HTTP/1.0\r\nHost: " + host + "\r\n";
    if (withCredentials) {
        std::string pair = user + ":" + password;
        request += "Authorization: Basic " + CBase64Coder().Encode(pair) + "\r\n";
        // The pair in the clear lives no longer than it must.
        std::memset(pair.data(), 0, pair.size());
    }
    request += "\r\n";
    return request;
}

}  // namespace okarin
