#pragma once
// Class and interface identifiers as text: "{8-4-4-4-12}" hexadecimal, the form the
// registration store and the web page use.
#include <optional>
#include <string>
#include <string_view>

#include "platform/com/com_types.h"

namespace plat::com {

// Upper-case hexadecimal in braces.
std::string GuidToString(const GUID& guid);
// Accepts the form with or without braces, digits in either case; nothing else.
std::optional<GUID> GuidFromString(std::string_view text);

}  // namespace plat::com
