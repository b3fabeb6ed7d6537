/*
 * Maps one modem reply line to a result code: spaces and tabs are trimmed at both ends, the line
 * must equal a table entry exactly (case matters), and otherwise only a CONNECT prefix counts.
 */
#include "platform/modem/result_codes.h"

namespace plat {

ModemResult ParseModemResult(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    struct Code {
        std::string_view text;
        ModemResult result;
    };
    static constexpr Code kCodes[] = {
        {"OK", ModemResult::Ok},           {"ERROR", ModemResult::Error},
        {"RING", ModemResult::Ring},       {"NO CARRIER", ModemResult::NoCarrier},
        {"BUSY", ModemResult::Busy},       {"NO ANSWER", ModemResult::NoAnswer},
        {"NO DIALTONE", ModemResult::NoDialtone}, {"NO DIAL TONE", ModemResult::NoDialtone},
        {"VCON", ModemResult::VoiceConnect},
    };
    for (const Code& c : kCodes)
        if (line == c.text) return c.result;
    constexpr std::string_view kConnect = "CONNECT";
    // "CONNECT 9600/ARQ" matches, but "CONNECTED" does not, because the byte after the prefix must
    // be a space.
    if (line.substr(0, kConnect.size()) == kConnect &&
        (line.size() == kConnect.size() || line[kConnect.size()] == ' '))
        return ModemResult::Connect;
    return ModemResult::None;
}

}  // namespace plat
