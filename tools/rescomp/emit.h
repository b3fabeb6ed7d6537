#pragma once
// Writes a parsed script as C++ plain data (and, for a language library, its two exports).
#include <string>
#include <vector>

#include "id_headers.h"
#include "script.h"

namespace rescomp {

// The table is defined as `const plat::ResourceTable <symbol>` with external linkage.
std::string EmitTable(const Script& script, const std::string& symbol);

// A list of the named ids of some headers, as `const plat::ResourceIdEntry <symbol>[]` and
// `<symbol>Count`, for the tests that check a library against the headers.
std::string EmitIdList(const std::vector<std::pair<std::string, IdConstant>>& ids, const std::string& symbol);

}  // namespace rescomp
