#pragma once
// The exchange between the two modems: it connects a dial to the other end's number, rings
// it until it answers (by ATA or its auto-answer register), passes the call's bytes both ways
// at the line's rate, and ends the call for both when either hangs up, closes its device or
// the line fails.
#include <cstdint>
#include <functional>
#include <string>

#include "at_modem.h"
#include "line_options.h"
#include "line_trace.h"
#include "paced_pipe.h"
#include "pty_end.h"

namespace phone {

class PhoneLine {
public:
    PhoneLine(const LineOptions& options, LineTrace& trace);

    bool Create(std::string* error);
    const std::string& DevicePath(int end) const { return ends_[end].pty.path(); }

    // Runs until `onWake` returns false; it is called whenever `wakeFd` is readable.
    void Run(int wakeFd, const std::function<bool()>& onWake);
    // Breaks the call in progress, as a fault of the line would: both modems lose the carrier.
    void Fault();

private:
    struct End {
        End(uint32_t rate, uint32_t guardMs) : modem(rate, guardMs), toFar(rate) {}
        PtyEnd pty;
        AtModem modem;
        PacedPipe toFar;       // bytes on their way to the other end
        bool attached = false;  // a modem line has the device open
    };
    enum class Call { None, Ringing, Up };

    static Micros Now();
    void ReadHost(int e, Micros now);
    void Handle(int e, AtModem::Output& out, Micros now);
    void Dial(int e, const std::string& number, Micros now);
    void Answer(int e, Micros now);
    void EndCall(int from, Micros now, const std::string& why);
    void Deliver(int e, Micros now);
    void WatchDevices(Micros now);
    void Ring(Micros now);
    int NextWakeMs(Micros now) const;

    const LineOptions options_;
    LineTrace& trace_;
    End ends_[2];
    Call call_ = Call::None;
    int caller_ = -1;
    Micros nextRing_ = 0;
};

}  // namespace phone
