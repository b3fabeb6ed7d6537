#pragma once
// One end of the simulated telephone line: the AT command interpreter a modem line talks to,
// as a state machine with no descriptor and no clock of its own. Bytes from the computer go
// in through FromHost; what the modem says back and what it puts on the line come out in an
// Output, together with the call request (dial, answer, hang up) that the exchange decides.
// The exchange tells it what the far end did (a ring, the call up, the far end gone).
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace phone {

using Micros = uint64_t;

class AtModem {
public:
    enum class State {
        Idle,           // on hook, taking commands
        Dialing,        // our call rings at the far end
        Ringing,        // a call rings here
        Online,         // connected, bytes are data
        OnlineCommand,  // connected, back in command mode after the escape
    };
    enum class Request { None, Dial, Answer, HangUp };

    struct Output {
        std::string toHost;            // result codes, echo, information lines
        std::vector<uint8_t> toLine;   // data for the far end
        Request request = Request::None;
        std::string number;            // of a Dial request: the digits dialled
    };

    // `guardMs`: the escape's guard time after a reset (S12, kept in fiftieths of a second).
    AtModem(uint32_t bitsPerSecond, uint32_t guardMs);

    // Bytes the computer wrote to the modem.
    void FromHost(const uint8_t* data, size_t size, Micros now, Output& out);
    // The passage of time: the escape's closing guard, the wait for a carrier.
    void Tick(Micros now, Output& out);

    // What the far end or the exchange did.
    void Ring(Micros now, Output& out);      // an incoming call rings once more
    void CallerGone(Output& out);            // the ringing call ended before it was answered
    void CallUp(Output& out);                // our dial or answer connected
    void DialFailed(const char* code, Output& out);  // "BUSY", "NO CARRIER" ...
    void CarrierLost(Output& out);           // the far end hung up or the line failed
    // The computer closed the device (its DTR went low): any call ends, the settings return
    // to their defaults as a modem does when its DTR drops.
    void HostClosed();

    State state() const { return state_; }
    bool Online() const { return state_ == State::Online; }
    bool InCall() const { return state_ == State::Online || state_ == State::OnlineCommand; }
    // Rings to answer after (S0); 0: only ATA answers.
    int AutoAnswerRings() const { return s_[0]; }
    // The caller's wait for a carrier (S7), in seconds.
    int CarrierWaitSeconds() const { return s_[7]; }

private:
    void CommandLine(const std::string& line, Micros now, Output& out);
    // One command of a line starting at `at`; false on an error. `stop` is set when the rest of
    // the line was taken (a dial) or the line must end here.
    bool Command(const std::string& body, size_t& at, Micros now, Output& out, bool& stop);
    void Result(int numeric, const std::string& words, Output& out) const;
    void Reset();
    void WatchEscape(const uint8_t* data, size_t size, Micros now);
    // True (and back in command mode) when the escape's closing guard has passed.
    bool EscapeDone(Micros now, Output& out);

    const uint32_t bitsPerSecond_;
    const int defaultGuard_;
    State state_ = State::Idle;
    std::string line_;
    bool lineOverflow_ = false;
    bool echo_ = true;
    bool verbose_ = true;
    bool quiet_ = false;
    std::array<int, 100> s_{};
    int ringsHeard_ = 0;
    Micros dialedAt_ = 0;
    // The escape: three '+' after a guard time of silence, then the guard time again.
    Micros lastByteAt_ = 0;
    bool anyByte_ = false;
    int pluses_ = 0;
    Micros lastPlusAt_ = 0;
};

}  // namespace phone
