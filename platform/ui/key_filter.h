#pragma once
// Sees every key press and release in every window of the program before the window does.
#include <cstdint>
#include <functional>
#include <memory>

namespace plat {

struct KeyEvent {
    uint32_t vk = 0;        // virtual key (virtual_keys.h)
    bool pressed = false;   // false: released
    bool autoRepeat = false;
};

class KeyFilter {
public:
    // `handler` returns true to keep the key from the window. Installed while the object
    // lives; needs the application object.
    explicit KeyFilter(std::function<bool(const KeyEvent&)> handler);
    ~KeyFilter();
    KeyFilter(const KeyFilter&) = delete;
    KeyFilter& operator=(const KeyFilter&) = delete;

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
