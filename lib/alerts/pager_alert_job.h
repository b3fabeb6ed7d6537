#pragma once
// The pager alert job: for each entry, dials a number with pauses and two groups of digits
// through a modem and waits for the call to connect before the next.
#include <memory>
#include <string>
#include <tuple>

#include "lib/alerts/modem_alert_job.h"
#include "platform/modem/tapi_line.h"

struct PagerEntry {
    std::string number;      // what the modem dials first
    std::string firstCode;   // digits after the first pauses
    std::string secondCode;  // digits after the second pauses, followed by "#"

    bool operator==(const PagerEntry&) const = default;
    // Blob order: second code, number, first code.
    static auto BlobFields(auto& e) { return std::tie(e.secondCode, e.number, e.firstCode); }
};

using PagerAlertSettings = ModemJobSettings<PagerEntry>;

// How long a run waits. A real modem needs the full minute: each pause of the dial string
// lasts about two seconds.
struct PagerTimings {
    ModemTimings line;
    int connectWaitMs = 60000;  // for the modem to dial a whole string through
};

class CPagerAlertJob : public CModemAlertJob<PagerEntry> {
public:
    CPagerAlertJob();
    ~CPagerAlertJob() override;

    // The string the modem dials for `entry`: the number, four pauses, the first code, three
    // pauses, the second code, "#" and two pauses.
    static std::string DialString(const PagerEntry& entry);
    // True when the modem takes the entry's dial string (dialling characters only, short
    // enough for the dial command).
    static bool CanDial(const PagerEntry& entry);

    // For each entry in list order: opens the modem by name, dials the entry and waits for
    // the string to be dialled through; a modem that cannot be opened or a failed dial ends
    // the run. Entries the modem would refuse are passed over, with one log line for the
    // run. Every wait also ends on `stop`, which ends the run. Returns 1.
    int Run(plat::Event& stop) override;
    // Enabled flag, modem name, a deep copy of the entries, and the timings.
    std::unique_ptr<CPagerAlertJob> Clone() const;

    void SetTimings(const PagerTimings& timings) { timings_ = timings; }

private:
    PagerTimings timings_;
};
