#pragma once
// The settings of the simulated telephone line, from its command line.
#include <cstdint>
#include <string>
#include <vector>

namespace phone {

struct LineOptions {
    uint32_t bitsPerSecond = 38400;     // each way, and the rate the modems report
    std::string numbers[2] = {"100", "200"};
    uint32_t ringMs = 2000;             // between two rings of an incoming call
    uint32_t guardMs = 1000;            // the modems' escape guard time (S12) after a reset
    std::string tracePath;              // empty: no trace; "-": standard error
    bool decode = false;                // trace data as the packet link's frames
};

// Reads the arguments after the program name. False with `error` set on anything it does
// not know or cannot take; `help` is set for --help.
bool ParseLineOptions(const std::vector<std::string>& args, LineOptions* options, bool* help, std::string* error);

extern const char kLineUsage[];

}  // namespace phone
