#pragma once
// Numbers to dial come from job settings that a remote user can change, so only the digits
// and dialling characters may reach the modem: a ';' or a second command cannot be smuggled
// into the dial command.
#include <cstddef>
#include <string>

namespace plat {

inline constexpr size_t kMaxDialString = 60;

// True for 1 to 60 characters, each a digit, a space or one of * # , A B C D + W P T ! @ $.
bool IsValidDialString(const std::string& number);

// The dial command for `number` ("ATD" + number, with ';' for a voice call, which keeps
// the modem in command mode), or "" when the number is refused.
std::string BuildDialCommand(const std::string& number, bool voice);

}  // namespace plat
