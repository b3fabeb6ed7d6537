#pragma once
// Tests never reboot: the stub of plat::RequestSystemReboot fails the running test unless a
// fake is installed, in which case the fake decides and its calls are counted.
#include <functional>

namespace kova_test {

struct RebootFake {
    std::function<bool()> permitted = [] { return true; };
    std::function<bool()> request = [] { return true; };
    int permittedCalls = 0;
    int requestCalls = 0;
};

// Installs `fake` for the life of the returned guard.
class ScopedRebootFake {
public:
    explicit ScopedRebootFake(RebootFake& fake);
    ~ScopedRebootFake();
    ScopedRebootFake(const ScopedRebootFake&) = delete;
    ScopedRebootFake& operator=(const ScopedRebootFake&) = delete;
};

}  // namespace kova_test
