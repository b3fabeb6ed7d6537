#pragma once
// The verbal result codes a modem answers with, as the line's call events.
#include <string_view>

namespace plat {

enum class ModemResult {
    None,        // not a result code (an echo, an information line, an empty line)
    Ok,
    Error,
    Ring,        // an incoming call rings once more
    Connect,     // the call is up ("CONNECT" with or without a rate), or voice sending starts
    VoiceConnect,  // a voice call was answered ("VCON")
    NoCarrier,   // the call ended or never came up
    Busy,
    NoAnswer,
    NoDialtone,
};

// Classifies one line the modem sent, without its CR LF. Leading and trailing spaces are
// ignored; "CONNECT 9600/ARQ" is a connect.
ModemResult ParseModemResult(std::string_view line);

// True for the codes that end a call attempt or a call.
inline bool EndsCall(ModemResult r) {
    return r == ModemResult::Error || r == ModemResult::NoCarrier || r == ModemResult::Busy ||
           r == ModemResult::NoAnswer || r == ModemResult::NoDialtone;
}

}  // namespace plat
