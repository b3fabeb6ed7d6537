#pragma once
// One SMTP reply read from a byte stream: single-line ("250 OK") or multi-line ("250-a",
// "250 b"), arriving in any number of pieces. Fed bytes until it says the reply is complete
// or bad; keeps no socket.
#include <cstddef>
#include <string>

class SmtpReplyParser {
public:
    enum class State { NeedMore, Complete, Bad };

    // A reply longer than this (a server that never ends its lines) is bad.
    static constexpr size_t kMaxReplyBytes = 64 * 1024;
    // The part of a reply's text that is kept.
    static constexpr size_t kKeptBytes = 1024;

    // Takes the next bytes. Bytes past the end of a complete reply are not taken: *used
    // tells how many were.
    State Feed(const char* data, size_t size, size_t* used);
    State state() const { return state_; }
    // The code of a complete reply (its last line's).
    int code() const { return code_; }
    // The first kKeptBytes of the reply.
    const std::string& text() const { return text_; }

private:
    // Judges the line just ended; false when it is not a reply line.
    bool EndLine();

    State state_ = State::NeedMore;
    std::string line_;
    std::string text_;
    size_t total_ = 0;
    int code_ = 0;
};
