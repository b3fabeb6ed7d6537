#pragma once
// The one-time probe at start: modems whose list entry leaves out what they can carry are
// asked (ATI, AT+FCLASS=?) and the answer fills in their media modes. A modem whose line is
// open, here or in another program, is never touched.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/modem/modem_devices.h"

namespace plat {

// The media modes in an answer to AT+FCLASS=? such as "0,1,8" or "(0-2,8)": class 0 is data,
// 8 is voice; 0 when it names neither.
int MediaModesFromClasses(std::string_view answer);

// Asks one modem. Its media modes, or -1 when its device is in use or it does not answer;
// `identity` gets its answer to ATI.
int ProbeModem(const ModemDevice& device, uint32_t answerMs, std::string* identity);

// Probes each entry of the modem list without media modes and remembers what it reported.
void ProbeModemList(uint32_t answerMs = 2000);
// The same once per process on a thread of its own, so that start-up never waits on a
// modem; JoinModemProbe waits for it to end (callers that open a line first, and the end).
void StartModemProbe();
void JoinModemProbe();

}  // namespace plat
