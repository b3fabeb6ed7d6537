/*
 * Parses one SMTP reply byte by byte. Feed keeps up to kKeptBytes of the text and of the current
 * line, and passes each finished line to EndLine. EndLine reads the three-digit code and ends the
 * reply at a line without a hyphen.
 */
#include "lib/mail/smtp_reply.h"

SmtpReplyParser::State SmtpReplyParser::Feed(const char* data, size_t size, size_t* used) {
    size_t i = 0;
    while (i < size && state_ == State::NeedMore) {
        const char c = data[i++];
        if (++total_ > kMaxReplyBytes) {
            state_ = State::Bad;
            break;
        }
        if (text_.size() < kKeptBytes) text_ += c;
        if (c == '\n') {
            if (!line_.empty() && line_.back() == '\r') line_.pop_back();
            if (!EndLine()) state_ = State::Bad;
            line_.clear();
        } else if (line_.size() < kKeptBytes) {
            line_ += c;
        }
    }
    if (used) *used = i;
    return state_;
}

bool SmtpReplyParser::EndLine() {
    if (line_.size() < 3) return false;
    int code = 0;
    for (int k = 0; k < 3; ++k) {
        const char d = line_[k];
        if (d < '0' || d > '9') return false;
        code = code * 10 + (d - '0');
    }
    // "250x" or "25" makes the reply bad; "250" and "250 OK" end it, while "250-SIZE" asks for
    // another line.
    if (line_.size() > 3 && line_[3] != ' ' && line_[3] != '-') return false;
    code_ = code;
    // "250-..." says more lines follow; "250 ..." or a bare "250" ends the reply.
    if (line_.size() == 3 || line_[3] == ' ') state_ = State::Complete;
    return true;
}
