// The serial port list from the system's terminal tree, and port names to device paths.
#include <filesystem>

#include "platform/serial/com_ports.h"
#include "temp_dir.h"

namespace {

TEST(ComPorts, ListedFromTheTerminalTree) {
    kova_test::TempDir dir;
    const std::string sysfs = dir.file("tty");
    // type: the UART the driver found; 0 is a placeholder without hardware.
    const std::vector<std::pair<std::string, const char*>> entries = {
        {"ttyS0", "4"},     {"ttyS1", "0"},  {"ttyS11", "4"}, {"ttyS2", "4"},  {"ttyUSB0", nullptr},
        {"ttyACM1", nullptr}, {"tty0", nullptr}, {"ttyS", "4"},   {"ttySx", "4"}, {"ttyUSB10", nullptr},
    };
    for (const auto& [name, type] : entries) {
        std::filesystem::create_directories(sysfs + "/" + name);
        if (type) {
            ASSERT_TRUE(kova_test::WriteWholeFile(sysfs + "/" + name + "/type", std::string(type) + "\n"));
        }
    }
    std::vector<plat::ComPort> ports = {{"stale", "/dev/stale"}};
    // Six of the ten entries count: ttyS0, ttyS2 and ttyS11 have a nonzero type, and the ttyUSB
    // and ttyACM entries need no type file. The planted stale entry must be gone afterwards, so
    // the list is replaced rather than appended to.
    EXPECT_EQ(plat::EnumComPorts(ports, {sysfs, "/dev"}), 6);
    std::vector<std::string> got;
    for (const plat::ComPort& p : ports) got.push_back(p.name + "=" + p.path);
    // ttyS ports come first by number, each named COM plus its number plus one (ttyS11 is COM12,
    // after COM3), then ttyUSB with 10 after 0, then ttyACM.
    EXPECT_EQ(got, (std::vector<std::string>{"COM1=/dev/ttyS0", "COM3=/dev/ttyS2", "COM12=/dev/ttyS11",
                                             "ttyUSB0=/dev/ttyUSB0", "ttyUSB10=/dev/ttyUSB10", "ttyACM1=/dev/ttyACM1"}));
    // A tree that does not exist gives zero ports and empties the list.
    EXPECT_EQ(plat::EnumComPorts(ports, {dir.file("missing"), "/dev"}), 0);
    EXPECT_TRUE(ports.empty());
}

TEST(ComPorts, NamesToDevicePaths) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COM1", "/dev/ttyS0"},
        {"com12", "/dev/ttyS11"},
        {"COM0", ""},
        {"COM", ""},
        {"COM1x", ""},
        {"ttyUSB3", "/dev/ttyUSB3"},
        {"ttyACM0", "/dev/ttyACM0"},
        {"ttyS0/../../etc/passwd", ""},
        {"/dev/pts/4", "/dev/pts/4"},
        {"/dev/../etc/passwd", ""},
        {"/dev/pts/..", ""},
        {"/etc/passwd", ""},
        {"../ttyS0", ""},
        {"", ""},
    };
    // Any name that maps to nothing yields an empty path, and each failure prints the input.
    for (const auto& [name, path] : cases) EXPECT_EQ(plat::ComPortPath(name), path) << name;
}

}  // namespace
