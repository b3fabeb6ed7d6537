/*
 * Formats the trace. Every entry goes through Line, which stamps it with the seconds since start
 * and flushes at once; Line does nothing without an output file. Modem text is escaped. Line data
 * is shown as hex rows or, with decoding on, fed to one frame decoder per direction, which
 * CallEnded resets.
 */
#include "line_trace.h"

#include <vector>

namespace phone {
namespace {

constexpr size_t kHexPerLine = 32;

// Keeps each entry on one visible line: CR and LF appear as \r and \n, and other non-printing
// bytes and the backslash itself appear as \x with two hex digits.
std::string Escaped(const std::string& bytes) {
    std::string text;
    for (unsigned char c : bytes) {
        if (c == '\r') text += "\\r";
        else if (c == '\n') text += "\\n";
        else if (c >= 0x20 && c < 0x7f && c != '\\') text += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            text += hex;
        }
    }
    return text;
}

}  // namespace

void LineTrace::Line(Micros now, const std::string& text) {
    if (!out_) return;
    std::fprintf(out_, "%10.3f %s\n", static_cast<double>(now - start_) / 1e6, text.c_str());
    std::fflush(out_);
}

void LineTrace::Text(Micros now, char end, const char* arrow, const std::string& bytes) {
    if (out_ && !bytes.empty()) Line(now, std::string(1, end) + arrow + " " + Escaped(bytes));
}

void LineTrace::Event(Micros now, const std::string& what) { Line(now, what); }

void LineTrace::Data(Micros now, int from, const uint8_t* data, size_t size) {
    if (!out_ || size == 0) return;
    const std::string way = from == 0 ? "A>B " : "B>A ";
    if (decode_) {
        std::vector<std::string> lines;
        frames_[from].Feed(data, size, lines);
        for (const std::string& l : lines) Line(now, way + l);
        return;
    }
    // Up to 32 bytes go on each trace line, so 70 bytes give rows of 32, 32 and 6.
    for (size_t at = 0; at < size; at += kHexPerLine) {
        std::string text = way;
        for (size_t i = at; i < size && i < at + kHexPerLine; ++i) {
            char hex[4];
            std::snprintf(hex, sizeof hex, "%02x ", data[i]);
            text += hex;
        }
        // Drops the space after the last byte; each row holds at least one byte because size is
        // not zero.
        text.pop_back();
        Line(now, text);
    }
}

void LineTrace::CallEnded() {
    frames_[0].Reset();
    frames_[1].Reset();
}

}  // namespace phone
