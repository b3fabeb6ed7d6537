#pragma once
// A serial port held open for one exchange: opened with its line settings, written, closed.
// No Qt. Nothing here can block for long: writes and the close give up after a second, so an
// adapter that is pulled out mid-frame costs a failed write, never a hung thread.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {
constexpr int kNoParity = 0;
constexpr int kOddParity = 1;
constexpr int kEvenParity = 2;
constexpr int kOneStopBit = 0;
constexpr int kTwoStopBits = 2;
}  // namespace plat

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort() { Close(); }
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens port `name` (see plat::ComPortPath) for reading and writing, held by this object
    // alone, with the given line settings (parity bits are sent as asked; received parity is
    // not checked). False when the name is not a serial port, the device cannot be opened,
    // is not a terminal, is held by another program, or refuses the settings; errno tells why.
    bool Open(const std::string& name, int baudRate, int parity, int dataBits, int stopBits);
    // Bytes written, 0 on failure (also when not open).
    size_t Write(const uint8_t* bytes, size_t count);
    // 1 when a port was open and closed, 0 when none was open. Output still queued after a
    // second is dropped, so the close never waits on a line that went away.
    int Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};
