#pragma once
// printf-style formatting of strings that come from a language library. Such a string is
// outside input: its conversions are checked against the arguments first, and a string
// whose conversions do not match them (count, kind, or one that is never safe, such as %n,
// %* or a positional one) is not used; the caller's fixed format takes its place.
#include <string>
#include <variant>
#include <vector>

using FormatArg = std::variant<int, std::string>;

// True when `format` takes exactly `args`, in order: %d %i %u %x %X %o %c for a number,
// %s for a text, with flags, width and precision; %% is a percent sign.
bool FormatMatches(const std::string& format, const std::vector<FormatArg>& args);

// `format` filled with `args` when it matches them, else `fallback` (which must match).
std::string FormatChecked(const std::string& format, const std::vector<FormatArg>& args, const std::string& fallback);
