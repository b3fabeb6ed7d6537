#include "x_window_driver.h"

#include <chrono>
#include <sstream>
#include <thread>

#include "tests/video/video_probe.h"

namespace kova_test {

bool XWindowDriver::Tool(std::vector<std::string> args, std::string* out) const {
    args.insert(args.begin(), {"env", "DISPLAY=" + display_});
    std::string ignored;
    return video_test::RunForOutput(std::move(args), out ? *out : ignored);
}

bool XWindowDriver::FindWindowOf(pid_t pid, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::string ids;
        Tool({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}, &ids);
        std::istringstream list(ids);
        std::string id;
        long largest = 0;
        while (list >> id) {
            std::string shape;
            if (!Tool({"xdotool", "getwindowgeometry", "--shell", id}, &shape)) continue;
            long width = 0, height = 0;
            std::istringstream lines(shape);
            for (std::string line; std::getline(lines, line);) {
                if (line.rfind("WIDTH=", 0) == 0) width = std::atol(line.c_str() + 6);
                if (line.rfind("HEIGHT=", 0) == 0) height = std::atol(line.c_str() + 7);
            }
            if (width * height > largest) {
                largest = width * height;
                window_ = id;
            }
        }
        if (largest > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    return false;
}

bool XWindowDriver::Click(int x, int y, int button) {
    return !window_.empty() && Tool({"xdotool", "mousemove", "--window", window_, std::to_string(x), std::to_string(y),
                                     "click", std::to_string(button)});
}

bool XWindowDriver::Key(const std::string& keys) { return Tool({"xdotool", "key", "--delay", "50", keys}); }

bool XWindowDriver::Type(const std::string& text) { return Tool({"xdotool", "type", "--delay", "50", text}); }

QImage XWindowDriver::Grab() const {
    std::string png;
    if (window_.empty() || !Tool({"import", "-window", window_, "png:-"}, &png)) return {};
    QImage image;
    image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
    return image;
}

}  // namespace kova_test
