/*
 * Turns the arguments after the program name into LineOptions. Flags are matched in order, and
 * each flag that needs a value takes the next argument. Numeric values must be plain decimal
 * within a fixed range, and numbers may hold only digits, * and #. Parsing stops at --help or at
 * the first problem, with its reason in error. Anything not given keeps its default, and the two
 * ends must end up with different numbers.
 */
#include "line_options.h"

#include <cerrno>
#include <cstdlib>

namespace phone {

const char kLineUsage[] =
    "usage: phone_line [--rate BITS] [--number-a DIGITS] [--number-b DIGITS] [--ring-ms MS]\n"
    "                  [--guard-ms MS] [--trace FILE|-] [--decode]\n"
    "Two modems on pseudo terminals joined by a telephone line. It prints the modem list entries\n"
    "of its two ends (\"Line A\", \"Line B\"); either end dials the other's number.\n"
    "  --rate      line rate in bit/s each way, 300 to 100000000 (default 38400)\n"
    "  --number-a  --number-b   the numbers of the two ends (default 100 and 200)\n"
    "  --ring-ms   time between rings, 10 to 60000 (default 2000)\n"
    "  --guard-ms  silence around the \"+++\" escape, 20 to 5000 (default 1000, as the modem line waits)\n"
    "  --trace     writes commands, results, calls and data to FILE (- for standard error)\n"
    "  --decode    shows the data in the trace as the packet link's frames\n"
    "SIGUSR1 breaks a call in progress as a line fault would; SIGINT or SIGTERM ends the line.\n";

namespace {

// Only one to ten decimal digits get through, so strtoull never sees a sign, a space or a prefix,
// and cannot overflow. The range check runs on the 64-bit value before it is narrowed. For
// example, "0300" passes as 300, and "99999999999" is refused by its length.
bool Number(const std::string& text, uint32_t low, uint32_t high, uint32_t* value) {
    if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
    const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
    if (v < low || v > high) return false;
    *value = static_cast<uint32_t>(v);
    return true;
}

// A number may hold the keypad's * and #, and the 20-character limit bounds what a dial is
// compared against.
bool PhoneNumber(const std::string& text) {
    return !text.empty() && text.size() <= 20 && text.find_first_not_of("0123456789*#") == std::string::npos;
}

}  // namespace

bool ParseLineOptions(const std::vector<std::string>& args, LineOptions* options, bool* help, std::string* error) {
    *help = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // --help is honoured only if no earlier argument failed, and the arguments after it are
        // not checked.
        if (a == "--help" || a == "-h") {
            *help = true;
            return true;
        }
        if (a == "--decode") {
            options->decode = true;
            continue;
        }
        // A value flag given last has nothing to take. Flags without values were already handled
        // above, so anything else here is reported either as missing its value or as unknown.
        if (i + 1 >= args.size()) {
            *error = a == "--rate" || a == "--number-a" || a == "--number-b" || a == "--ring-ms" || a == "--guard-ms" ||
                                 a == "--trace"
                         ? a + " needs a value"
                         : "unknown argument " + a;
            return false;
        }
        // Taking the value moves i past it. For "--rate 9600 --decode", 9600 is read here and
        // --decode on the next pass.
        const std::string& v = args[++i];
        if (a == "--rate") {
            // The comma expression sets the message and returns false in one statement.
            if (!Number(v, 300, 100000000, &options->bitsPerSecond)) return *error = "bad rate " + v, false;
        } else if (a == "--ring-ms") {
            if (!Number(v, 10, 60000, &options->ringMs)) return *error = "bad ring time " + v, false;
        } else if (a == "--guard-ms") {
            if (!Number(v, 20, 5000, &options->guardMs)) return *error = "bad guard time " + v, false;
        } else if (a == "--number-a" || a == "--number-b") {
            if (!PhoneNumber(v)) return *error = "bad number " + v + " (digits, * and # only)", false;
            options->numbers[a == "--number-a" ? 0 : 1] = v;
        } else if (a == "--trace") {
            options->tracePath = v;
        } else {
            *error = "unknown argument " + a;
            return false;
        }
    }
    // This is checked after all arguments. So "--number-a 200" alone fails against B's default of
    // 200, while swapping the two numbers is accepted.
    if (options->numbers[0] == options->numbers[1]) {
        *error = "the two ends need different numbers";
        return false;
    }
    return true;
}

}  // namespace phone
