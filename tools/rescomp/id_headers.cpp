/*
 * Collects one id header's named integer constants in file order. Only lines whose first word is
 * constexpr are checked, and each must fit the int pattern, or the read throws naming path and
 * line.
 */
#include "id_headers.h"

#include <fstream>
#include <regex>
#include <stdexcept>

namespace rescomp {

std::vector<IdConstant> ReadIdHeader(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    static const std::regex constant(R"(^\s*constexpr\s+int\s+([A-Za-z_]\w*)\s*=\s*(-?\d+)\s*;)");
    std::vector<IdConstant> out;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        size_t first = line.find_first_not_of(" \t");
        // A line such as constexpr char c = 1; passes this test, then stops the read at the
        // pattern.
        if (first == std::string::npos || line.compare(first, 9, "constexpr") != 0) continue;
        std::smatch m;
        if (!std::regex_search(line, m, constant))
            throw std::runtime_error(path + ":" + std::to_string(lineNo) + ": not a plain id constant");
        out.push_back({m[1].str(), std::stol(m[2].str())});
    }
    return out;
}

}  // namespace rescomp
