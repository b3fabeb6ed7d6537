/*
 * Lists serial ports from the terminal directory under sysfs, and maps port names back to device
 * paths. EnumComPorts matches each entry against kFamilies and keeps on-board ports only when
 * their UART type is nonzero. It then sorts by family index and number, and names on-board ports
 * COM<n+1>. ComPortPath reverses that naming for COM names and accepts the family device names as
 * given. Anything else passes only as an absolute path under /dev with no ".." component.
 */
#include "platform/serial/com_ports.h"

#include <dirent.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <tuple>

namespace plat {

namespace {

// A device-name prefix; on-board families get the UART presence check and a COM name.
struct Family {
    const char* prefix;
    bool onBoard;
};
constexpr Family kFamilies[] = {{"ttyS", true}, {"ttyUSB", false}, {"ttyACM", false}};

// The number after `prefix` in `name`, -1 when the rest is not all digits.
int NumberAfter(const std::string& name, const std::string& prefix) {
    // The six-digit cap keeps `n` within int, at most 999999. A name equal to the prefix, such as
    // "ttyS", has no number and gives -1.
    if (name.size() <= prefix.size() || name.size() > prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    int n = 0;
    for (size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isdigit(static_cast<unsigned char>(name[i]))) return -1;
        n = n * 10 + (name[i] - '0');
    }
    return n;
}

bool UartPresent(const std::string& sysfs, const std::string& name) {
    std::ifstream in(sysfs + "/" + name + "/type");
    int type = 0;
    // No type file: a driver that does not say; the port is taken as present.
    if (!in) return true;
    // A type that does not parse counts as absent, as does 0.
    return static_cast<bool>(in >> type) && type != 0;
}

}  // namespace

int EnumComPorts(std::vector<ComPort>& ports, const ComPortRoots& roots) {
    // The family index comes first, so the sort follows the order of kFamilies: ttyS, then ttyUSB,
    // then ttyACM. Numbers then sort as numbers, so ttyS10 follows ttyS2.
    std::vector<std::tuple<int, int, std::string>> found;  // family, number, name
    // A missing sysfs directory leaves `found` empty, so `ports` is cleared and 0 returned.
    if (DIR* d = opendir(roots.sysfs.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            for (int f = 0; f < static_cast<int>(std::size(kFamilies)); ++f) {
                const int n = NumberAfter(name, kFamilies[f].prefix);
                if (n < 0) continue;
                // An absent on-board port is dropped outright; the break keeps the other families
                // from trying the name.
                if (kFamilies[f].onBoard && !UartPresent(roots.sysfs, name)) break;
                found.emplace_back(f, n, name);
                break;
            }
        }
        closedir(d);
    }
    std::sort(found.begin(), found.end());
    ports.clear();
    for (const auto& [family, number, name] : found) {
        ComPort p;
        // ttyS0 becomes COM1, ttyS11 becomes COM12.
        p.name = kFamilies[family].onBoard ? "COM" + std::to_string(number + 1) : name;
        p.path = roots.dev + "/" + name;
        ports.push_back(std::move(p));
    }
    return static_cast<int>(ports.size());
}

std::string ComPortPath(const std::string& name, const std::string& devRoot) {
    std::string upper = name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Upper-cased only for this test, so "com3" and "COM3" both give ttyS2. "COM0" yields 0, fails
    // the test below and ends empty.
    const int com = NumberAfter(upper, "COM");
    if (com >= 1) return devRoot + "/ttyS" + std::to_string(com - 1);
    // Family names are tested as given, so case matters here: "TTYUSB0" is not accepted.
    for (const Family& f : kFamilies)
        if (NumberAfter(name, f.prefix) >= 0) return devRoot + "/" + name;
    // A whole device path, as the port list gives it: inside /dev and no step out of it.
    if (name.rfind("/dev/", 0) != 0) return {};
    // Walks each '/'-separated component until `start` passes the end. For "/dev/../x" the
    // components are "", "dev" and "..", so the result is empty.
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        if (name.compare(start, end - start, "..") == 0) return {};
        start = end + 1;
    }
    return name;
}

}  // namespace plat
