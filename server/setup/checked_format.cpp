/*
 * Splits a format into literal and conversion pieces and checks the conversions against the kinds
 * of the arguments. It then formats each conversion on its own with snprintf, so a conversion that
 * is unknown or does not match never reaches snprintf.
 */
#include "server/setup/checked_format.h"

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

struct Piece {
    std::string text;  // literal text, or one conversion ("%-3d")
    bool conversion = false;
    bool number = false;
};

// Splits `format` into literal texts and conversions; nothing when a conversion is not one
// of the safe ones.
std::optional<std::vector<Piece>> Parse(const std::string& format) {
    std::vector<Piece> pieces;
    std::string literal;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            literal += format[i];
            continue;
        }
        // %% becomes a literal percent sign, and the scan jumps past both signs.
        size_t j = i + 1;
        if (j < format.size() && format[j] == '%') {
            literal += '%';
            i = j;
            continue;
        }
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        if (j < format.size() && format[j] == '.') {
            ++j;
            while (j < format.size() && format[j] >= '0' && format[j] <= '9') ++j;
        }
        // A % with nothing after its flags and width, such as a trailing "%" or "%-3", is refused.
        if (j >= format.size()) return std::nullopt;
        char conv = format[j];
        bool number = std::strchr("diuxXoc", conv) != nullptr;
        // Example: "%n", "%ld", "%*d" and "%1$d" each stop on a character outside these letters
        // and are refused.
        if (!number && conv != 's') return std::nullopt;
        if (!literal.empty()) pieces.push_back({literal, false, false});
        literal.clear();
        // Example: "%-3d cameras" gives a conversion piece "%-3d" marked as a number, followed by
        // the literal " cameras".
        pieces.push_back({format.substr(i, j - i + 1), true, number});
        i = j;
    }
    if (!literal.empty()) pieces.push_back({literal, false, false});
    return pieces;
}

bool Matches(const std::vector<Piece>& pieces, const std::vector<FormatArg>& args) {
    size_t n = 0;
    for (const Piece& p : pieces) {
        if (!p.conversion) continue;
        // Each conversion takes the next argument, whose kind must match; too few arguments or a
        // wrong kind fails the match.
        if (n >= args.size() || std::holds_alternative<int>(args[n]) != p.number) return false;
        ++n;
    }
    // Extra arguments also fail the match.
    return n == args.size();
}

std::string Fill(const std::vector<Piece>& pieces, const std::vector<FormatArg>& args) {
    std::string out;
    size_t n = 0;
    for (const Piece& p : pieces) {
        if (!p.conversion) {
            out += p.text;
            continue;
        }
        const FormatArg& a = args[n++];
        // The first call only measures the output; a result of zero or less, such as %s with an
        // empty text, adds nothing.
        int size = std::holds_alternative<int>(a)
                       ? std::snprintf(nullptr, 0, p.text.c_str(), std::get<int>(a))
                       : std::snprintf(nullptr, 0, p.text.c_str(), std::get<std::string>(a).c_str());
        if (size <= 0) continue;
        // The extra byte holds the terminator that snprintf writes; the resize drops it.
        std::string buf(static_cast<size_t>(size) + 1, '\0');
        if (std::holds_alternative<int>(a))
            std::snprintf(buf.data(), buf.size(), p.text.c_str(), std::get<int>(a));
        else
            std::snprintf(buf.data(), buf.size(), p.text.c_str(), std::get<std::string>(a).c_str());
        buf.resize(static_cast<size_t>(size));
        out += buf;
    }
    return out;
}

}  // namespace

bool FormatMatches(const std::string& format, const std::vector<FormatArg>& args) {
    auto pieces = Parse(format);
    return pieces && Matches(*pieces, args);
}

std::string FormatChecked(const std::string& format, const std::vector<FormatArg>& args, const std::string& fallback) {
    auto pieces = Parse(format);
    // An unusable language string falls back to the caller's format; if that fails too, the result
    // is empty.
    if (!pieces || !Matches(*pieces, args)) pieces = Parse(fallback);
    if (!pieces || !Matches(*pieces, args)) return {};
    return Fill(*pieces, args);
}
