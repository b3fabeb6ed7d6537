#pragma once
// The pager alert job: for each entry, dials a number with pauses and two groups of digits
// through a modem and waits for the call to connect before the next.
#include <memory>
#include <string>
#include <tuple>

#include "lib/alerts/modem_alert_job.h"

struct PagerEntry {
    std::string number;      // what the modem dials first
    std::string firstCode;   // digits after the first pauses
    std::string secondCode;  // digits after the second pauses, followed by "#"

    bool operator==(const PagerEntry&) const = default;
    // Blob order: second code, number, first code.
    static auto BlobFields(auto& e) { return std::tie(e.secondCode, e.number, e.firstCode); }
};

using PagerAlertSettings = ModemJobSettings<PagerEntry>;

class CPagerAlertJob : public CModemAlertJob<PagerEntry> {
public:
    CPagerAlertJob();
    ~CPagerAlertJob() override;

    int Run(plat::Event& stop) override;
    // Enabled flag, modem name and a deep copy of the entries.
    std::unique_ptr<CPagerAlertJob> Clone() const;
};
