// The serial port over a pseudo-terminal: line settings, bytes unchanged, refusals, a line
// that goes away.
#include <cerrno>

#include "platform/serial/serial_port.h"
#include "pty_head.h"
#include "temp_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(SerialPort, OpensWithTheLineSettingsAndWritesBytesUnchanged) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    CSerialPort port;
    ASSERT_TRUE(port.Open(head.path(), 9600, plat::kNoParity, 8, plat::kOneStopBit)) << std::strerror(errno);
    const termios t = head.Settings();
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B9600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u) << "nothing may turn a line feed into two bytes";
    // Line feed, carriage return, XON, XOFF and a high byte go out as they are.
    const Bytes frame = {0x01, 0x0A, 0x0D, 0x11, 0x13, 0xC7};
    EXPECT_EQ(port.Write(frame.data(), frame.size()), frame.size());
    EXPECT_EQ(head.Read(frame.size()), frame);
    EXPECT_EQ(port.Close(), 1);
    EXPECT_EQ(port.Close(), 0) << "nothing open any more";
    EXPECT_EQ(port.Write(frame.data(), frame.size()), 0u);

    // Other settings are passed on as asked (a pseudo-terminal keeps eight bits without
    // parity whatever it is told, so those two are not seen here).
    ASSERT_TRUE(port.Open(head.path(), 19200, plat::kEvenParity, 7, plat::kTwoStopBits));
    const termios u = head.Settings();
    EXPECT_EQ(cfgetospeed(&u), static_cast<speed_t>(B19200));
    EXPECT_EQ(u.c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));
}

TEST(SerialPort, RefusesWhatIsNoFreeSerialPort) {
    kova_test::PtyHead head;
    ASSERT_TRUE(head.ok());
    kova_test::TempDir dir;
    ASSERT_TRUE(kova_test::WriteWholeFile(dir.file("plain"), "x"));
    struct Case {
        std::string name;
        int baud, parity, bits, stop;
    };
    const std::vector<Case> cases = {
        {"/dev/pts/999999", 9600, plat::kNoParity, 8, plat::kOneStopBit},  // no such device
        {"/dev/null", 9600, plat::kNoParity, 8, plat::kOneStopBit},        // not a terminal
        {dir.file("plain"), 9600, plat::kNoParity, 8, plat::kOneStopBit},  // outside /dev
        {head.path(), 1234, plat::kNoParity, 8, plat::kOneStopBit},        // no such rate
        {head.path(), 9600, 7, 8, plat::kOneStopBit},
        {head.path(), 9600, plat::kNoParity, 9, plat::kOneStopBit},
        {head.path(), 9600, plat::kNoParity, 8, 1},
    };
    for (const Case& c : cases) {
        CSerialPort port;
        EXPECT_FALSE(port.Open(c.name, c.baud, c.parity, c.bits, c.stop)) << c.name << " " << c.baud;
        EXPECT_FALSE(port.IsOpen());
    }
    // Not shared: a second opener waits its turn, and gets the port once the first closes.
    CSerialPort first, second;
    ASSERT_TRUE(first.Open(head.path(), 9600, plat::kNoParity, 8, plat::kOneStopBit));
    EXPECT_FALSE(second.Open(head.path(), 9600, plat::kNoParity, 8, plat::kOneStopBit));
    first.Close();
    EXPECT_TRUE(second.Open(head.path(), 9600, plat::kNoParity, 8, plat::kOneStopBit));
}

TEST(SerialPort, ALineThatGoesAwayFailsTheWrite) {
    auto head = std::make_unique<kova_test::PtyHead>();
    ASSERT_TRUE(head->ok());
    CSerialPort port;
    ASSERT_TRUE(port.Open(head->path(), 9600, plat::kNoParity, 8, plat::kOneStopBit));
    head.reset();
    const Bytes frame = {0x06, 0xF1, 0x13, 0x00, 0x00, 0xE4};
    EXPECT_EQ(port.Write(frame.data(), frame.size()), 0u);
    EXPECT_EQ(port.Close(), 1);
}

}  // namespace
