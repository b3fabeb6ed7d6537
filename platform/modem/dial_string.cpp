/*
 * Checks dial strings against a fixed character set and length limit, and builds the ATD command
 * only for strings that pass.
 */
#include "platform/modem/dial_string.h"

#include <cstring>

namespace plat {

bool IsValidDialString(const std::string& number) {
    if (number.empty() || number.size() > kMaxDialString) return false;
    static constexpr const char* kAllowed = "0123456789*#,ABCD+WPT!@$ ";
    for (char c : number)
        if (c == '\0' || std::strchr(kAllowed, c) == nullptr) return false;
    return true;
}

std::string BuildDialCommand(const std::string& number, bool voice) {
    if (!IsValidDialString(number)) return "";
    return "ATD" + number + (voice ? ";" : "");
}

}  // namespace plat
