#pragma once
// The system language as a Windows language id (primary language in the low 10 bits,
// sub-language above), taken from LC_ALL, LC_MESSAGES or LANG as the C library would.
#include <cstdint>
#include <string_view>

namespace plat {

constexpr uint16_t kLangEnglishUS = 0x0409;

// Windows language id of a locale name such as "de_DE.UTF-8" or "fr"; "C", "POSIX" and
// unknown names give US English, as an English system would report.
uint16_t LanguageIdFromLocale(std::string_view locale);

// From the first non-empty of LC_ALL, LC_MESSAGES and LANG.
uint16_t SystemDefaultLangId();

}  // namespace plat
