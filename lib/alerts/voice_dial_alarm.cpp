#include "lib/alerts/voice_dial_alarm.h"

#include "platform/modem/tapi_voice_line.h"

CVoiceDialAlarm::CVoiceDialAlarm() = default;

CVoiceDialAlarm::~CVoiceDialAlarm() = default;

// One call per entry, in list order, on one line object held for the whole run. A call that
// fails is not retried: the next number follows. The queue's stop event ends the running
// call at once and the run after it.
int CVoiceDialAlarm::Run(plat::Event& stop) {
    const VoiceDialSettings settings = GetSettings();
    CTapiVoiceLine line;
    for (const VoiceEntry& e : settings.entries) {
        line.PlayToNumber(settings.modem, e.phoneNumber, e.clipPath, -1, {&stop});
        if (stop.IsSet()) break;
    }
    return 1;
}

std::unique_ptr<CVoiceDialAlarm> CVoiceDialAlarm::Clone() const {
    auto copy = std::make_unique<CVoiceDialAlarm>();
    CopyInto(*copy);
    return copy;
}
