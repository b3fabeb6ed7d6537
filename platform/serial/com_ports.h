#pragma once
// The serial ports of this PC under the names the programs use. The one place where a port
// name becomes a device path: "COM<n>" is the on-board port /dev/ttyS<n-1> (so "COM12" is
// /dev/ttyS11, never "COM1"); USB adapters and modems keep their device names ("ttyUSB0",
// "ttyACM0").
#include <string>
#include <vector>

namespace plat {

struct ComPort {
    std::string name;  // "COM1", "ttyUSB0"
    std::string path;  // "/dev/ttyS0", "/dev/ttyUSB0"
};

// Where the system lists its terminals and where their device nodes are; tests point these
// at a tree of their own.
struct ComPortRoots {
    std::string sysfs = "/sys/class/tty";
    std::string dev = "/dev";
};

// Ports that have hardware behind them, in a stable order: on-board ports by number, then
// USB adapters, then USB modems, each by number. An on-board port whose UART type is 0 is a
// placeholder the driver keeps for hardware that is not there, and is left out. `ports`
// is replaced; returns how many there are (0 also when the system lists none).
int EnumComPorts(std::vector<ComPort>& ports, const ComPortRoots& roots = {});

// The device path of a port name: "COM<n>" (n from 1), "ttyS<n>", "ttyUSB<n>", "ttyACM<n>",
// or a path under /dev given whole. Empty for anything else, so no name can reach another
// file.
std::string ComPortPath(const std::string& name, const std::string& devRoot = "/dev");

}  // namespace plat
