#pragma once
// Timings for calls over the telephone line program in tests: a fast line, and a modem line
// whose escape guard lies well above the program's, so that a busy machine that reads the
// bytes late cannot make a hang-up's "+++" look like data.
#include <string>
#include <vector>

#include "modem_fixture.h"

inline ModemTimings LineTimings() {
    ModemTimings t = FastTimings();
    t.escapeGuardMs = 250;
    return t;
}

// The program's arguments; `more` are added (a trace).
inline std::vector<std::string> FastLineArgs(std::vector<std::string> more = {}) {
    std::vector<std::string> args = {"--rate", "1000000", "--ring-ms", "30", "--guard-ms", "20"};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}
