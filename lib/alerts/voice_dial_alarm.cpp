#include "lib/alerts/voice_dial_alarm.h"

CVoiceDialAlarm::CVoiceDialAlarm() = default;

CVoiceDialAlarm::~CVoiceDialAlarm() = default;

// Voice calls come with the modem line and the clip player; until then a run does nothing.
int CVoiceDialAlarm::Run(plat::Event&) { return 1; }

std::unique_ptr<CVoiceDialAlarm> CVoiceDialAlarm::Clone() const {
    auto copy = std::make_unique<CVoiceDialAlarm>();
    CopyInto(*copy);
    return copy;
}
