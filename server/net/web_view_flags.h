#pragma once
// The per-channel web-view flags (0 to 17, the profile's "WebCamera" section): the core and
// the setup screens write them on the UI thread while the video connection threads read one
// for every request, so each flag is an atomic int. Used like the array of ints it stands
// for; the flags are independent of each other and of anything else, so plain atomicity is
// all a reader needs.
#include <array>
#include <atomic>
#include <cstddef>

class CWebViewFlags {
public:
    static constexpr size_t kChannels = 18;

    CWebViewFlags() { fill(0); }
    CWebViewFlags(const CWebViewFlags&) = delete;
    CWebViewFlags& operator=(const CWebViewFlags&) = delete;

    // A writer's flag (assigning stores it atomically); a reader's value.
    std::atomic<int>& operator[](size_t index) { return flags_[index]; }
    int operator[](size_t index) const { return flags_[index].load(std::memory_order_relaxed); }
    void fill(int value) {
        for (auto& flag : flags_) flag.store(value, std::memory_order_relaxed);
    }
    static constexpr size_t size() { return kChannels; }

private:
    std::array<std::atomic<int>, kChannels> flags_;
};
