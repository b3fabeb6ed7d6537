#pragma once
// Resource id headers: lines of the form `constexpr int NAME = 123;` (other lines are ignored).
// The name's prefix tells the kind: IDS_ string, IDD_ dialog, IDC_ control, IDR_ menu,
// ID_ menu command, IDI_ icon, IDB_ bitmap, IDP_ raw picture of the program.
#include <map>
#include <string>
#include <vector>

namespace rescomp {

struct IdConstant {
    std::string name;
    long value = 0;
};

// Reads the constants of one header; throws std::runtime_error on a malformed constant line.
std::vector<IdConstant> ReadIdHeader(const std::string& path);

}  // namespace rescomp
