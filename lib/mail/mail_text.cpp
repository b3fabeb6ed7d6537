/*
 * Shapes text for outgoing mail: a local-time date header with a numeric zone, non-ASCII header
 * values as base64 UTF-8 encoded words, CR LF line ends, dot-stuffed data and a HELO host name.
 * AddressText builds on HeaderText, which passes ASCII text straight through by IsAscii; the other
 * functions stand alone.
 */
#include "lib/mail/mail_text.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <ctime>

#include "lib/mail/mime_encoder.h"
#include "platform/base/systime.h"

namespace mail {

std::string FormatMailDate(int64_t seconds) {
    static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm tm{};
    if (!plat::LocalTm(seconds, tm)) return {};
    // tm_gmtoff is in seconds: 3600 gives 60 and "+0100"; -19800 gives -330, printed from its
    // absolute value as "-0530".
    const long offset = tm.tm_gmtoff / 60;  // minutes east of UTC
    const long absolute = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld", kDays[tm.tm_wday % 7],
                  tm.tm_mday, kMonths[tm.tm_mon % 12], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec,
                  offset < 0 ? '-' : '+', absolute / 60, absolute % 60);
    return text;
}

bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != std::string::npos; }

bool EndsWithLineBreak(const std::string& text) {
    return text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0;
}

bool IsAscii(const std::string& text) {
    for (const char c : text)
        if (static_cast<unsigned char>(c) > 0x7F) return false;
    return true;
}

std::string HeaderText(const std::string& text) {
    if (IsAscii(text)) return text;
    // 45 bytes give 60 base64 characters: with "=?UTF-8?B?" and "?=" a word stays within
    // the 75 characters an encoded word may have.
    constexpr size_t kChunk = 45;
    CBase64Coder base64;
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = at + kChunk < text.size() ? at + kChunk : text.size();
        // Back to the start of a character, so no word holds half of one.
        while (end < text.size() && end > at + 1 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        // CR LF and a blank fold each further word onto a continuation line of the same header.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64.Encode(text.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

std::string AddressText(const std::string& address, const std::string& name) {
    const std::string shown = HeaderText(name);
    // An ASCII name comes back unchanged and gets no blank, so an empty name gives just
    // "<address>".
    return shown + (shown == name ? "<" : " <") + address + ">";
}

std::string NormaliseLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            // The LF of a CR LF is skipped so the pair is not doubled; a lone CR still becomes CR
            // LF.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

std::string DotStuff(const std::string& data) {
    std::string out;
    out.reserve(data.size() + 16);
    bool lineStart = true;
    for (size_t i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (lineStart && c == '.') out += '.';
        out += c;
        // Only a CR LF starts a line (and the start of the data), so a "." after a lone LF is not
        // doubled.
        lineStart = c == '\n' && i > 0 && data[i - 1] == '\r';
    }
    return out;
}

std::string HeloName() {
    char name[256] = {};
    // Passing one byte less than the zeroed buffer keeps its last byte a terminator.
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    std::string text(name);
    if (text.size() > 80) text.resize(80);
    if (text.empty()) return "localhost";
    for (const char c : text)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return "localhost";
    return text;
}

std::string WithReason(const std::string& error, const std::string& reason) {
    return reason.empty() ? error : error + " (" + reason + ")";
}

}  // namespace mail
