#pragma once
// A program's window on the test's X display, driven as a person drives it: xdotool moves
// the pointer, clicks and types on the real screen, and ImageMagick's import reads the
// window back as it shows.
#include <QImage>
#include <sys/types.h>

#include <string>
#include <vector>

namespace kova_test {

class XWindowDriver {
public:
    explicit XWindowDriver(std::string display) : display_(std::move(display)) {}
    const std::string& display() const { return display_; }

    // Waits up to `seconds` for a visible window of process `pid` and takes the largest one.
    bool FindWindowOf(pid_t pid, int seconds);
    // Waits up to `seconds` for a visible window titled `title` and gives it the focus.
    bool ActivateWindowNamed(const std::string& title, int seconds) const;
    // Clicks with `button` (1 left, 3 right) at (x, y) of the window.
    bool Click(int x, int y, int button);
    // Presses keys (xdotool's names, e.g. "ctrl+a", "Return") in whichever window has the focus.
    bool Key(const std::string& keys);
    bool Type(const std::string& text);
    // The window as the screen shows it; a null image when it cannot be read.
    QImage Grab() const;

private:
    std::vector<std::string> WindowsOf(pid_t pid) const;
    std::string LargestWindowOf(pid_t pid) const;
    bool Tool(std::vector<std::string> args, std::string* out = nullptr) const;

    std::string display_, window_;
};

}  // namespace kova_test
