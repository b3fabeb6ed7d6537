/*
 * Interprets the host's bytes as AT command lines or, while online, passes them to the line while
 * watching for the "+++" escape. Results, line data and at most one call request accumulate in the
 * caller's Output. State goes Idle to Dialing through ATD, and Idle to Ringing through Ring;
 * either reaches Online when the exchange calls CallUp. The escape moves Online to OnlineCommand,
 * and ATO returns to Online. DialFailed, CarrierLost, the dial timeout, an abort, ATH and
 * HostClosed lead back to Idle. Time exists only as the `now` values passed in, so Tick must be
 * called for the escape's closing guard or a dial's carrier wait to end. Reset restores the
 * S-register defaults for ATZ, AT&F and HostClosed.
 */
#include "at_modem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace phone {
namespace {

// A longer line keeps only its last 256 characters and is answered with ERROR instead of being
// run.
constexpr size_t kMaxCommandLine = 256;
constexpr Micros kPerSecond = 1000000;
constexpr Micros kPerFiftieth = 20000;
// Dial modifiers and separators that are accepted but are not part of the number.
constexpr char kDialIgnored[] = "TPW,!@ ";

// The number a dial string reaches: its digits, '*' and '#'; the rest only shapes dialling.
bool DialledNumber(const std::string& dial, std::string* number) {
    // For example, "T555,1234" gives "5551234", while "555-1234" fails because '-' is not listed.
    // A string with only modifiers also fails, since the number stays empty.
    for (char c : dial) {
        const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (std::isdigit(static_cast<unsigned char>(u)) || u == '*' || u == '#') *number += u;
        else if (!std::strchr(kDialIgnored, u)) return false;  // ';' too: this line carries data only
    }
    return !number->empty();
}

// The number after a command letter (absent: 0); `at` moves past it.
int NumberAt(const std::string& body, size_t& at) {
    // Reading stops once the value reaches 1000, so at most four digits are taken. Any further
    // digit is left to be read as the next command letter, which fails as unknown.
    int value = 0;
    while (at < body.size() && std::isdigit(static_cast<unsigned char>(body[at])) && value < 1000)
        value = value * 10 + (body[at++] - '0');
    return value;
}

}  // namespace

AtModem::AtModem(uint32_t bitsPerSecond, uint32_t guardMs)
    : bitsPerSecond_(bitsPerSecond), defaultGuard_(static_cast<int>(std::clamp<uint32_t>((guardMs + 19) / 20, 1, 255))) {
    Reset();
}

void AtModem::Reset() {
    echo_ = true;
    verbose_ = true;
    quiet_ = false;
    // All registers not set below start at 0, so S0 starts at 0 and only ATA answers.
    s_.fill(0);
    s_[2] = '+';   // escape character
    s_[3] = '\r';
    s_[4] = '\n';
    s_[7] = 50;    // seconds to wait for a carrier
    s_[12] = defaultGuard_;  // escape guard time, fiftieths of a second
}

void AtModem::Result(int numeric, const std::string& words, Output& out) const {
    // Quiet mode suppresses every result. Verbose mode sends words between CR LF pairs; otherwise
    // the numeric code is followed by CR.
    if (quiet_) return;
    if (verbose_) out.toHost += "\r\n" + words + "\r\n";
    else out.toHost += std::to_string(numeric) + "\r";
}

void AtModem::FromHost(const uint8_t* data, size_t size, Micros now, Output& out) {
    // The closing guard may have passed since the last tick: then these bytes are commands.
    if (state_ == State::Online && !EscapeDone(now, out)) {
        WatchEscape(data, size, now);
        out.toLine.insert(out.toLine.end(), data, data + size);
        return;
    }
    // Only the first byte is used up by the abort. The rest are parsed as commands.
    if (size > 0 && state_ == State::Dialing) {
        // Any character aborts a dial in progress.
        state_ = State::Idle;
        out.request = Request::HangUp;
        Result(3, "NO CARRIER", out);
        ++data;
        --size;
    }
    for (size_t i = 0; i < size; ++i) {
        const char c = static_cast<char>(data[i]);
        // The echo includes CR and backspaces exactly as typed.
        if (echo_) out.toHost += c;
        if (c == '\r') {
            if (!lineOverflow_) CommandLine(line_, now, out);
            else Result(4, "ERROR", out);
            line_.clear();
            lineOverflow_ = false;
        } else if (c == '\b' || c == 0x7f) {
            // Backspace or DEL edits the line being typed and is never stored.
            if (!line_.empty()) line_.pop_back();
        } else if (c != '\n') {
            // When the line is full, the oldest character is dropped so that a late "AT" can still
            // start a fresh command.
            if (line_.size() >= kMaxCommandLine) {
                line_.erase(0, 1);
                lineOverflow_ = true;
            }
            line_ += c;
            // "AT" starts a command and whatever came before it is forgotten: link bytes
            // still on their way when the carrier went arrive in command mode, and the
            // next command follows them on the same line.
            const size_t n = line_.size();
            if (n >= 2 && std::toupper(static_cast<unsigned char>(line_[n - 2])) == 'A' &&
                std::toupper(static_cast<unsigned char>(line_[n - 1])) == 'T') {
                // For example, "xyzAT" becomes "AT". The kept line is short, so any overflow is
                // forgotten.
                line_.erase(0, n - 2);
                lineOverflow_ = false;
            }
        }
    }
}

void AtModem::WatchEscape(const uint8_t* data, size_t size, Micros now) {
    // S12 is in fiftieths of a second: 50 gives 1,000,000 microseconds.
    const Micros guard = static_cast<Micros>(s_[12]) * kPerFiftieth;
    for (size_t i = 0; i < size; ++i) {
        // The first byte since CallUp or HostClosed counts as following silence.
        const bool silentBefore = !anyByte_ || now - lastByteAt_ >= guard;
        // The first '+' needs the guard of silence before it, and the second and third need only
        // follow a '+'. A fourth '+', or any other byte, restarts the count.
        if (data[i] == static_cast<uint8_t>(s_[2]) && (pluses_ > 0 ? pluses_ < 3 : silentBefore)) {
            ++pluses_;
            lastPlusAt_ = now;
        } else {
            pluses_ = 0;
        }
        // Every byte, pluses included, moves the time of the last byte.
        lastByteAt_ = now;
        anyByte_ = true;
    }
}

bool AtModem::EscapeDone(Micros now, Output& out) {
    const Micros guard = static_cast<Micros>(s_[12]) * kPerFiftieth;
    // Any byte after the third '+' resets pluses_, so three pluses followed by a guard time means
    // silence after them. The pluses themselves were already sent to the line.
    if (pluses_ != 3 || now - lastPlusAt_ < guard) return false;
    pluses_ = 0;
    state_ = State::OnlineCommand;
    Result(0, "OK", out);
    return true;
}

void AtModem::Tick(Micros now, Output& out) {
    if (state_ == State::Online) EscapeDone(now, out);
    // Times out a dial after S7 seconds, for example 50 s with the default.
    if (state_ == State::Dialing && now - dialedAt_ >= static_cast<Micros>(s_[7]) * kPerSecond) {
        state_ = State::Idle;
        out.request = Request::HangUp;
        Result(3, "NO CARRIER", out);
    }
}

// Ignored during a dial or a call. With S0 = 2 the second ring requests Answer, and every later
// ring requests it again.
void AtModem::Ring(Micros, Output& out) {
    if (state_ != State::Idle && state_ != State::Ringing) return;
    if (state_ == State::Idle) ringsHeard_ = 0;
    state_ = State::Ringing;
    Result(2, "RING", out);
    if (s_[0] > 0 && ++ringsHeard_ >= s_[0]) out.request = Request::Answer;
}

// Puts out nothing: the ringing just stops.
void AtModem::CallerGone(Output&) {
    if (state_ == State::Ringing) state_ = State::Idle;
}

// Clears the escape watch so that pluses from before the call cannot count. ATO also comes through
// here to resume data.
void AtModem::CallUp(Output& out) {
    state_ = State::Online;
    pluses_ = 0;
    anyByte_ = false;
    Result(1, "CONNECT " + std::to_string(bitsPerSecond_), out);
}

// Ignored unless dialing, so a failure reported after an abort or a timeout adds nothing. BUSY
// maps to 7, NO ANSWER to 8, and any other code to 3 with its own words.
void AtModem::DialFailed(const char* code, Output& out) {
    if (state_ != State::Dialing) return;
    state_ = State::Idle;
    const int numeric = std::strcmp(code, "BUSY") == 0 ? 7 : std::strcmp(code, "NO ANSWER") == 0 ? 8 : 3;
    Result(numeric, code, out);
}

void AtModem::CarrierLost(Output& out) {
    // A ringing call that is lost ends quietly. Any other state reports NO CARRIER.
    if (state_ == State::Idle) return;
    if (state_ == State::Ringing) {
        state_ = State::Idle;
        return;
    }
    state_ = State::Idle;
    Result(3, "NO CARRIER", out);
}

// Puts out nothing, so no HangUp request or result comes from here.
void AtModem::HostClosed() {
    state_ = State::Idle;
    line_.clear();
    lineOverflow_ = false;
    pluses_ = 0;
    anyByte_ = false;
    Reset();
}

void AtModem::CommandLine(const std::string& raw, Micros now, Output& out) {
    // A line that does not start with AT gets no result at all, while "AT" alone gets OK.
    if (raw.size() < 2 || std::toupper(static_cast<unsigned char>(raw[0])) != 'A' ||
        std::toupper(static_cast<unsigned char>(raw[1])) != 'T')
        return;  // not a command: a modem ignores the line
    std::string body;
    // Spaces are removed, so "AT S0 = 2" reads as "S0=2".
    for (size_t i = 2; i < raw.size(); ++i)
        if (raw[i] != ' ') body += raw[i];
    size_t at = 0;
    // Commands before a failing one have already taken effect when ERROR is sent. A command that
    // sets `stop` ends the line without OK.
    while (at < body.size()) {
        bool stop = false;
        if (!Command(body, at, now, out, stop)) {
            Result(4, "ERROR", out);
            return;
        }
        if (stop) return;
    }
    Result(0, "OK", out);
}

bool AtModem::Command(const std::string& body, size_t& at, Micros now, Output& out, bool& stop) {
    // The loop in CommandLine guarantees at < body.size().
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body[at++])));
    switch (letter) {
        case 'D': {
            stop = true;
            std::string number;
            // The rest of the line is the dial string. There is no OK: the result comes later from
            // CallUp, DialFailed or Tick.
            if (state_ != State::Idle || !DialledNumber(body.substr(at), &number)) return false;
            state_ = State::Dialing;
            dialedAt_ = now;
            out.request = Request::Dial;
            out.number = number;
            return true;
        }
        case 'A':
            stop = true;
            // ATA when no call rings reports NO CARRIER and no error.
            if (state_ != State::Ringing) {
                Result(3, "NO CARRIER", out);
                return true;
            }
            out.request = Request::Answer;
            return true;
        case 'H':
            // Only H or H0 hangs up. Leaving Ringing asks for no HangUp, since nothing was
            // connected.
            if (NumberAt(body, at) == 0 && state_ != State::Idle) {
                if (state_ != State::Ringing) out.request = Request::HangUp;
                state_ = State::Idle;
            }
            return true;
        case 'O':
            // Resumes data only from OnlineCommand. Its argument is read and ignored.
            NumberAt(body, at);
            stop = true;
            if (state_ != State::OnlineCommand) {
                Result(3, "NO CARRIER", out);
                return true;
            }
            CallUp(out);
            return true;
        case 'E': echo_ = NumberAt(body, at) != 0; return true;
        case 'V': verbose_ = NumberAt(body, at) != 0; return true;
        case 'Q': quiet_ = NumberAt(body, at) != 0; return true;
        case 'Z': NumberAt(body, at); Reset(); return true;
        case 'I':
            NumberAt(body, at);
            out.toHost += "\r\nSimulated telephone line modem\r\n";
            return true;
        // Accepted with their number and have no effect.
        case 'L': case 'M': case 'X': case 'B': NumberAt(body, at); return true;
        case '&': {
            // The letter after '&' is required. Only &F resets the settings.
            if (at >= body.size() || !std::isalpha(static_cast<unsigned char>(body[at]))) return false;
            const char what = static_cast<char>(std::toupper(static_cast<unsigned char>(body[at++])));
            NumberAt(body, at);
            if (what == 'F') Reset();
            return true;
        }
        case 'S': {
            const size_t start = at;
            const int reg = NumberAt(body, at);
            // A register number, below 100, must follow, and then '?' or '='. For example, "S7?"
            // prints "050" with the default, and "S0=2" sets two rings.
            if (at == start || reg >= static_cast<int>(s_.size()) || at >= body.size()) return false;
            if (body[at] == '?') {
                ++at;
                char value[8];
                std::snprintf(value, sizeof value, "%03d", s_[reg]);
                out.toHost += std::string("\r\n") + value + "\r\n";
                return true;
            }
            if (body[at++] != '=') return false;
            const int v = NumberAt(body, at);
            // Values above 255 are rejected and the register keeps its value.
            if (v > 255) return false;
            s_[reg] = v;
            return true;
        }
        case '+': {
            // Extended commands up to the next ';'. The line has one data class and one
            // rate; it takes the rate and compression settings and keeps its own.
            const size_t end = body.find(';', at);
            // Takes everything up to the next ';'. "+FCLASS=1" is an error, and any other extended
            // command is accepted silently.
            const std::string cmd = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? body.size() : end + 1;
            std::string upper;
            for (char c : cmd) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (upper == "FCLASS=?") out.toHost += "\r\n0\r\n";
            else if (upper == "FCLASS?") out.toHost += "\r\n0\r\n";
            else if (upper.rfind("FCLASS=", 0) == 0) return upper == "FCLASS=0";
            return true;
        }
        default:
            return false;
    }
}

}  // namespace phone
