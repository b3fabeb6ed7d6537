#pragma once
// The count of a component module's live objects, class factories and server locks: the
// module may be unloaded only when it is zero. Each module keeps its own.
#include <atomic>

namespace plat::com {

class LockCount {
public:
    void Lock() { ++count_; }
    void Unlock() { --count_; }
    long Count() const { return count_.load(); }

private:
    std::atomic<long> count_{0};
};

}  // namespace plat::com
