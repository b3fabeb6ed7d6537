/*
 * Drives an X display by running xdotool and ImageMagick's import under `env DISPLAY=...` through
 * video_test::RunForOutput. Window ids are kept as the strings those tools print. UseWindowNamed
 * or FindWindowOf sets window_, and Click, Size and Grab then act on it. Key and Type go to
 * whichever window has the focus.
 */
#include "x_window_driver.h"

#include <sstream>

#include "tests/video/video_probe.h"

namespace kova_test {

bool XWindowDriver::Tool(std::vector<std::string> args, std::string* out) const {
    // Prepending env sets DISPLAY only for the child tool. When `out` is null, the output is read
    // into a local string and dropped.
    args.insert(args.begin(), {"env", "DISPLAY=" + display_});
    std::string ignored;
    return video_test::RunForOutput(std::move(args), out ? *out : ignored);
}

std::vector<std::string> XWindowDriver::WindowsOf(pid_t pid) const {
    std::string ids;
    // When xdotool fails or finds nothing, the list comes back empty.
    Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &ids);
    std::istringstream list(ids);
    std::vector<std::string> windows;
    for (std::string id; list >> id;) windows.push_back(id);
    return windows;
}

std::string XWindowDriver::WindowNamed(const std::string& title, int seconds) const {
    std::string found;
    if (!PollFor(
            [&] {
                found.clear();
                // The anchors make the title match whole. Polling stops once the output holds any
                // digit, and only the first id is returned.
                Tool({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}, &found);
                return found.find_first_of("0123456789") != std::string::npos;
            },
            seconds))
        return {};
    std::istringstream ids(found);
    std::string id;
    ids >> id;
    return id;
}

bool XWindowDriver::ActivateWindowNamed(const std::string& title, int seconds) const {
    const std::string id = WindowNamed(title, seconds);
    return !id.empty() && Tool({"xdotool", "windowactivate", "--sync", id});
}

bool XWindowDriver::UseWindowNamed(const std::string& title, int seconds) {
    const std::string id = WindowNamed(title, seconds);
    // window_ changes only after activation succeeds.
    if (id.empty() || !Tool({"xdotool", "windowactivate", "--sync", id})) return false;
    window_ = id;
    return true;
}

QSize XWindowDriver::SizeOf(const std::string& window) const {
    std::string shape;
    if (!Tool({"xdotool", "getwindowgeometry", "--shell", window}, &shape)) return {};
    int width = 0, height = 0;
    std::istringstream lines(shape);
    for (std::string line; std::getline(lines, line);) {
        // Parses the WIDTH= and HEIGHT= lines of --shell output. A failed query returns a default
        // QSize.
        if (line.rfind("WIDTH=", 0) == 0) width = std::atoi(line.c_str() + 6);
        if (line.rfind("HEIGHT=", 0) == 0) height = std::atoi(line.c_str() + 7);
    }
    return {width, height};
}

QSize XWindowDriver::Size() const { return window_.empty() ? QSize() : SizeOf(window_); }

std::string XWindowDriver::LargestWindowOf(pid_t pid) const {
    std::string largest;
    long largestArea = 0;
    for (const std::string& id : WindowsOf(pid)) {
        const QSize size = SizeOf(id);
        const long area = static_cast<long>(size.width()) * size.height();
        // Because of the strict comparison, the first of several equally large windows wins. The
        // result is empty when no window has a positive area.
        if (area > largestArea) {
            largestArea = area;
            largest = id;
        }
    }
    return largest;
}
bool XWindowDriver::FindWindowOf(pid_t pid, int seconds) {
    // window_ is reassigned on every poll, so after a timeout it holds the last, empty search.
    return PollFor([&] { return !(window_ = LargestWindowOf(pid)).empty(); }, seconds);
}

bool XWindowDriver::Click(int x, int y, int button) {
    // With --window, the coordinates are relative to the current window.
    return !window_.empty() && Tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                                     "click", std::to_string(button)});
}

bool XWindowDriver::Key(const std::string& keys) { return Tool({"xdotool", "key", "--delay", "50", keys}); }

bool XWindowDriver::Type(const std::string& text) { return Tool({"xdotool", "type", "--delay", "50", text}); }

QImage XWindowDriver::Grab() const { return window_.empty() ? QImage() : GrabWindow(window_); }

QImage XWindowDriver::GrabScreen() const { return GrabWindow("root"); }

// The window name "root" grabs the whole screen. PNG bytes are read from import's standard output,
// and a failed run or decode gives a null image.
QImage XWindowDriver::GrabWindow(const std::string& window) const {
    std::string png;
    if (!Tool({"import", "-window", window, "png:-"}, &png)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return image;
}

}  // namespace kova_test
