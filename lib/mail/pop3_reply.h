#pragma once
// POP3 replies read from a byte stream, arriving in any number of pieces: the status line
// ("+OK ..." or "-ERR ...") and the multi-line data after it (a retrieved mail), which ends
// with a line holding one period. Fed bytes until complete or bad; keeps no socket.
#include <cstddef>
#include <string>

class Pop3StatusLine {
public:
    enum class State { NeedMore, Complete, Bad };

    // A status line longer than this (a server that never ends its line) is bad.
    static constexpr size_t kMaxLineBytes = 1024;

    // Takes bytes up to and including the line's LF; *used tells how many were taken.
    State Feed(const char* data, size_t size, size_t* used);
    State state() const { return state_; }
    // The line without its line end.
    const std::string& text() const { return line_; }
    bool IsOk() const { return state_ == State::Complete && line_.compare(0, 3, "+OK") == 0; }
    bool IsErr() const { return state_ == State::Complete && line_.compare(0, 4, "-ERR") == 0; }

private:
    State state_ = State::NeedMore;
    std::string line_;
};

// The data of a multi-line reply, with the period that the server doubled at the start of a
// line taken away again. Keeps at most `bound` bytes: a longer reply is complete but marked
// as too large, and its text is then incomplete.
class Pop3MultiLine {
public:
    enum class State { NeedMore, Complete };

    explicit Pop3MultiLine(size_t bound) : bound_(bound) {}

    State Feed(const char* data, size_t size, size_t* used);
    State state() const { return state_; }
    bool TooLarge() const { return tooLarge_; }
    // Every line with its CR LF, the final period line left out.
    const std::string& text() const { return text_; }

private:
    void EndLine();
    void Keep(const std::string& bytes);

    const size_t bound_;
    State state_ = State::NeedMore;
    bool tooLarge_ = false;
    std::string line_;  // the line so far, at most a little over the bound
    bool lineCut_ = false;
    bool lineStartsWithDot_ = false;
    size_t lineLength_ = 0;
    std::string text_;
};

// Whether the lines of a CAPA reply (a Pop3MultiLine's text) name the STLS capability: a
// line whose first word is "STLS" in any letter case.
bool Pop3OffersStls(const std::string& capabilities);
