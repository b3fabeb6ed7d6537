#pragma once
// An X server of the test's own (Xvfb on the first free display) with openbox managing it,
// for programs whose windows a test looks at or drives as a person does. Ended with the
// object.
#include <sys/types.h>

#include <string>

namespace kova_test {

class XDesktop {
public:
    // Starts both; on failure ok() is false and error() says why.
    XDesktop();
    ~XDesktop();
    XDesktop(const XDesktop&) = delete;
    XDesktop& operator=(const XDesktop&) = delete;

    bool ok() const { return ok_; }
    const std::string& error() const { return error_; }
    // ":N"
    const std::string& display() const { return display_; }

    // True once a window manager manages the display (the root window names its check window).
    bool WindowManagerRunning() const;

private:
    void Fail(const char* what) { error_ = what; }

    pid_t xvfb_ = 0;
    pid_t openbox_ = 0;
    std::string display_;
    bool ok_ = false;
    std::string error_;
};

}  // namespace kova_test
