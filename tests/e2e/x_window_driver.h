#pragma once
// A program's window on the test's X display, driven as a person drives it: xdotool moves
// the pointer, clicks and types on the real screen, and ImageMagick's import reads the
// window back as it shows.
#include <QImage>
#include <QSize>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace kova_test {

// Polls `done` every quarter second for up to `seconds`.
template <typename Done>
bool PollFor(Done done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return true;
}

class XWindowDriver {
public:
    explicit XWindowDriver(std::string display) : display_(std::move(display)) {}
    const std::string& display() const { return display_; }

    // Waits up to `seconds` for a visible window of process `pid` and takes the largest one.
    bool FindWindowOf(pid_t pid, int seconds);
    // Waits up to `seconds` for a visible window titled `title` and gives it the focus.
    bool ActivateWindowNamed(const std::string& title, int seconds) const;
    // The same, and the window is then the one clicked and read.
    bool UseWindowNamed(const std::string& title, int seconds);
    // The window's size on the screen; empty when it cannot be read.
    QSize Size() const;
    // Clicks with `button` (1 left, 3 right) at (x, y) of the window.
    bool Click(int x, int y, int button);
    // Presses keys (xdotool's names, e.g. "ctrl+a", "Return") in whichever window has the focus.
    bool Key(const std::string& keys);
    bool Type(const std::string& text);
    // The window as the screen shows it; a null image when it cannot be read.
    QImage Grab() const;
    // The whole screen, window manager and all.
    QImage GrabScreen() const;

private:
    std::vector<std::string> WindowsOf(pid_t pid) const;
    std::string LargestWindowOf(pid_t pid) const;
    std::string WindowNamed(const std::string& title, int seconds) const;
    QSize SizeOf(const std::string& window) const;
    QImage GrabWindow(const std::string& window) const;
    bool Tool(std::vector<std::string> args, std::string* out = nullptr) const;

    std::string display_, window_;
};

}  // namespace kova_test
