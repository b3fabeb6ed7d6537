#pragma once
// What a program with a main window watches on its loop: a close request (SIGINT, SIGTERM),
// which ends the program as closing its window would, and the raise requests of a second start.
#include <functional>
#include <memory>

namespace plat {

class FdWatch;
class SingleInstance;

// While it lives, a close request runs `closeMain`, which ends the main window and returns
// true, or returns false when there is none; then an open modal (a second start's message)
// is closed as if answered, or else the loop quits. Needs InitProcessSignals; does nothing
// without it.
class CloseRequestWatch {
public:
    explicit CloseRequestWatch(std::function<bool()> closeMain);
    ~CloseRequestWatch();
    CloseRequestWatch(const CloseRequestWatch&) = delete;
    CloseRequestWatch& operator=(const CloseRequestWatch&) = delete;

private:
    std::unique_ptr<FdWatch> watch_;
};

// Runs `raise` on the loop for each raise request the first instance `guard` receives; null
// when the guard has no socket to receive them. The guard must outlive the watch.
std::unique_ptr<FdWatch> WatchRaiseRequests(SingleInstance& guard, std::function<void()> raise);

}  // namespace plat
