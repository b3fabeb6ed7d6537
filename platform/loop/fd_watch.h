#pragma once
// Calls a handler on the UI thread whenever a file descriptor is readable (or writable).
#include <functional>
#include <memory>

namespace plat {

class FdWatch {
public:
    enum class Kind { Read, Write };
    FdWatch(int fd, Kind kind, std::function<void()> handler);
    ~FdWatch();
    FdWatch(const FdWatch&) = delete;
    FdWatch& operator=(const FdWatch&) = delete;

    void SetEnabled(bool enabled);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace plat
