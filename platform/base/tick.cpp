/*
 * Supplies the millisecond tick from CLOCK_MONOTONIC or from a test source; the atomic flag spares
 * TickCount the mutex while no source is set.
 */
#include "platform/base/tick.h"

#include <atomic>
#include <ctime>
#include <mutex>

namespace plat {
namespace {
std::mutex g_sourceLock;
std::function<Tick()>* g_source = nullptr;  // guarded by g_sourceLock
std::atomic<bool> g_hasSource{false};
}  // namespace

Tick TickCount() {
    if (g_hasSource.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_sourceLock);
        if (g_source) return (*g_source)();
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Summed in 64 bits, then cut to 32: 5,000,000 s gives 5,000,000,000 ms, which wraps to
    // 705,032,704.
    uint64_t ms = static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<Tick>(ms);
}

void SetTickSourceForTest(std::function<Tick()> source) {
    std::lock_guard<std::mutex> lock(g_sourceLock);
    delete g_source;
    g_source = source ? new std::function<Tick()>(std::move(source)) : nullptr;
    g_hasSource.store(g_source != nullptr, std::memory_order_release);
}

}  // namespace plat
