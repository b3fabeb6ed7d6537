#pragma once
// An X server of the test's own (Xvfb on a display no other test holds, whatever network it
// runs in) with openbox managing it, for programs whose windows a test looks at or drives as
// a person does. Ended with the object, and with the thread that made it when the test is
// killed first (both start under the parent-death signal): an object on a thread's stack ends
// before its thread does.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kova_test {

class XDesktop {
public:
    // Starts both and waits until openbox manages the display; on failure ok() is false and
    // error() says why.
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& display() const { return display_; }
    // The X server's process and the window manager's.
    pid_t ServerPid() const { return xvfb_; }
    pid_t ManagerPid() const { return openbox_; }

    // True once a window manager manages the display (the root window names its check window).
    bool WindowManagerRunning() const;

    // What the X server holds now: the 32-bit values of property `name` of `window` (0: the
    // root window), empty when it has none; and the atom of `name` (0 when there is none).
    std::vector<uint32_t> Property(uint32_t window, const char* name) const;
    uint32_t Atom(const char* name) const;

private:
    void Fail(const char* what) { error_ = what; }
    // Xvfb on the next free display; false (error() says why) when none could be started.
    bool StartServer();
    // openbox on it, until it manages the display; empty then, else what was seen.
    std::string StartManager();
    void Stop();

    pid_t xvfb_ = 0;
    pid_t openbox_ = 0;
    std::string display_;
    bool ok_ = false;
    std::string error_;
    int tried_ = 0;  // display numbers looked at, so that a new start looks further on
};

// The desktop that main() of kova_desktop_test_main started for the program; null while the
// tests are only listed.
XDesktop* TestDesktop();

}  // namespace kova_test
