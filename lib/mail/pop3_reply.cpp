/*
 * Incremental parsers for POP3 replies that arrive in pieces. Pop3StatusLine collects one status
 * line and judges it by its +OK or -ERR prefix. Pop3MultiLine gathers data lines until a lone
 * period line, undoing period doubling and capping what it keeps. Pop3OffersStls scans the text
 * such a parser gathered. Each Feed takes bytes only up to the end of its reply and reports that
 * count, so the caller can pass the rest to the next parser.
 */
#include "lib/mail/pop3_reply.h"

#include <algorithm>
#include <cctype>

Pop3StatusLine::State Pop3StatusLine::Feed(const char* data, size_t size, size_t* used) {
    size_t i = 0;
    while (state_ == State::NeedMore && i < size) {
        const char c = data[i++];
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            state_ = line_.compare(0, 3, "+OK") == 0 || line_.compare(0, 4, "-ERR") == 0 ? State::Complete
                                                                                         : State::Bad;
        } else if (line_.size() >= kMaxLineBytes) {
            state_ = State::Bad;
        } else {
            line_ += c;
        }
    }
    *used = i;
    return state_;
}

void Pop3MultiLine::Keep(const std::string& bytes) {
    // Once over the bound, nothing more is kept, but Feed still reads on to the end mark so the
    // stream stays in step with the reply.
    if (tooLarge_) return;
    if (text_.size() + bytes.size() > bound_) {
        tooLarge_ = true;
        text_.clear();
        return;
    }
    text_ += bytes;
}

void Pop3MultiLine::EndLine() {
    // line_ holds the line with its LF (and CR when there was one).
    const bool endMark = !lineCut_ && (line_ == ".\r\n" || line_ == ".\n");
    if (endMark) {
        state_ = State::Complete;
    } else {
        // Example: "..From x\r\n" is kept as ".From x\r\n"; a cut line loses only the period of
        // its first piece.
        Keep(lineStartsWithDot_ && !lineCut_ ? line_.substr(1) : line_);
    }
    line_.clear();
    lineCut_ = false;
    lineStartsWithDot_ = false;
    lineLength_ = 0;
}

Pop3MultiLine::State Pop3MultiLine::Feed(const char* data, size_t size, size_t* used) {
    size_t i = 0;
    while (state_ == State::NeedMore && i < size) {
        const char c = data[i++];
        if (lineLength_ == 0 && c == '.') lineStartsWithDot_ = true;
        ++lineLength_;
        line_ += c;
        if (c == '\n') {
            EndLine();
        } else if (line_.size() > 4096) {
            // A long line goes on in pieces; only its first piece can be the end mark or
            // carry the doubled period, so the rest is kept as it comes.
            if (lineStartsWithDot_ && !lineCut_) line_.erase(0, 1);
            Keep(line_);
            line_.clear();
            lineCut_ = true;
        }
    }
    *used = i;
    return state_;
}

bool Pop3OffersStls(const std::string& capabilities) {
    for (size_t at = 0; at < capabilities.size();) {
        size_t end = capabilities.find("\r\n", at);
        if (end == std::string::npos) end = capabilities.size();
        // The first word ends at a space or at the line's CRLF: "stls\r\n" matches, "STLSX\r\n"
        // (five letters) does not.
        const size_t word = std::min(capabilities.find(' ', at), end) - at;
        if (word == 4) {
            std::string name = capabilities.substr(at, 4);
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (name == "STLS") return true;
        }
        at = end + 2;
    }
    return false;
}
