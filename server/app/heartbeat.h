#pragma once
// The heartbeat file "KOVA.txt" that an outside watchdog program watches: four bytes, the
// counter in decimal, NUL-padded when it has fewer than four digits.

// Creates or truncates "KOVA.txt" in the data folder and writes the four bytes of `value`.
// Failures are ignored: the watchdog is no part of the system.
void WriteHeartbeat(int value);

// The four bytes written for `value`: "%d" into an 8-byte NUL-filled buffer, first 4 kept.
void FormatHeartbeat(int value, char out[4]);

// The counter of the main window: 10 at the start, one more at each beat, back to 10 when
// it would pass 5000, and 0 at the end.
class HeartbeatCounter {
public:
    static constexpr int kFirst = 10;
    static constexpr int kLast = 5000;
    static constexpr int kEnded = 0;

    int Start() { return value_ = kFirst; }
    int Beat() { return value_ = value_ >= kLast ? kFirst : value_ + 1; }
    int End() { return value_ = kEnded; }
    int value() const { return value_; }

private:
    int value_ = kFirst;
};
