#pragma once
// A modem's serial device: raw 115,200 baud 8N1 with hardware flow control, non-blocking,
// every wait a poll that also wakes on a stop event. Lines without modem signals (a pseudo
// terminal, a cable without them) are told apart, so callers can assume the signals are
// asserted and learn of carrier loss in band instead.
#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class Event;

class SerialLine {
public:
    SerialLine() = default;
    ~SerialLine();
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // Opens and sets up the device; false (with `error` set) when it cannot.
    // `assumeSignals`: treat the line as having no modem signals even if it reports some.
    // A line holds a shared lock on its device; `exclusive` asks for the device only when no
    // line anywhere has it open, and leaves it untouched otherwise.
    bool Open(const std::string& path, bool assumeSignals, std::string* error, bool exclusive = false);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // True when the device reports carrier detect, clear to send and data set ready.
    bool HasModemSignals() const { return hasSignals_; }
    bool CarrierDetect() const;
    bool ClearToSendAndReady() const;
    // Lowers DTR for `ms` (a modem set to &D2 hangs up), then raises it again.
    void PulseDtr(uint32_t ms);

    // Writes all bytes, waiting for room at most `timeoutMs` in all; false on time-out, an
    // error or `stop` (may be null).
    bool WriteAll(const uint8_t* data, size_t size, uint32_t timeoutMs, Event* stop);
    bool WriteText(const std::string& text, uint32_t timeoutMs, Event* stop) {
        return WriteAll(reinterpret_cast<const uint8_t*>(text.data()), text.size(), timeoutMs, stop);
    }
    // Reads what is there now: the byte count, 0 when nothing, -1 when the device is gone.
    long ReadSome(uint8_t* buffer, size_t capacity);

private:
    int Signals() const;

    int fd_ = -1;
    bool hasSignals_ = false;
};

}  // namespace plat
