#pragma once
// The voice dial alarm: for each entry, calls a phone number through a voice modem and
// plays the entry's WAV clip into the call.
#include <memory>
#include <string>
#include <tuple>

#include "lib/alerts/modem_alert_job.h"

struct VoiceEntry {
    std::string phoneNumber;
    std::string clipPath;  // full path of a WAV file

    bool operator==(const VoiceEntry&) const = default;
    // Blob order: clip path, phone number.
    static auto BlobFields(auto& e) { return std::tie(e.clipPath, e.phoneNumber); }
};

using VoiceDialSettings = ModemJobSettings<VoiceEntry>;

class CVoiceDialAlarm : public CModemAlertJob<VoiceEntry> {
public:
    CVoiceDialAlarm();
    ~CVoiceDialAlarm() override;

    int Run(plat::Event& stop) override;
    // Enabled flag, modem name and a deep copy of the entries.
    std::unique_ptr<CVoiceDialAlarm> Clone() const;
};
