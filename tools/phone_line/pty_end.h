#pragma once
// The computer's side of one modem: a pseudo terminal whose slave path a modem line opens
// as its device. A pseudo terminal carries no modem signals, so the one signal it can give is
// the device being closed, which stands for DTR going low: the master then reports a
// hang-up until the device is opened again.
#include <cstddef>
#include <cstdint>
#include <string>

namespace phone {

class PtyEnd {
public:
    PtyEnd() = default;
    ~PtyEnd();
    PtyEnd(const PtyEnd&) = delete;
    PtyEnd& operator=(const PtyEnd&) = delete;

    // Creates the pair; false (with `error`) when the system has no pseudo terminal left.
    bool Create(std::string* error);
    const std::string& path() const { return path_; }
    int fd() const { return master_; }

    // What the modem line wrote: the count, 0 when nothing, -1 when the device is closed.
    long Read(uint8_t* buffer, size_t capacity);
    // Writes what the device takes now; the count taken.
    size_t Write(const uint8_t* data, size_t size);
    size_t Write(const std::string& text) { return Write(reinterpret_cast<const uint8_t*>(text.data()), text.size()); }
    // Forgets what the computer wrote that was not read yet.
    void DropUnread();
    // True while the device is closed again after having been opened (checked without waiting).
    bool HungUp() const;

private:
    int master_ = -1;
    std::string path_;
};

}  // namespace phone
