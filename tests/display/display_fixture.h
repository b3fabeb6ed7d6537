#pragma once
// Shared pieces of the display tests: a channel set of sixteen capture channels with a back
// buffer, uniform frames and pixel checks.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/draw/back_buffer.h"
#include "server/capture/capture_card_set.h"
#include "server/channels/channel_bank.h"

namespace display_test {

using Frame = std::vector<uint8_t>;

// A DIB of one colour.
inline Frame Uniform(int red, int green, int blue) {
    Frame f(CCamera::kFrameBytes);
    for (size_t i = 0; i < f.size(); i += 3) {
        f[i] = static_cast<uint8_t>(blue);
        f[i + 1] = static_cast<uint8_t>(green);
        f[i + 2] = static_cast<uint8_t>(red);
    }
    return f;
}

inline plat::COLORREF PixelAt(plat::BackBuffer& buffer, int x, int y) {
    std::lock_guard<std::mutex> l(buffer.lock());
    return buffer.surface().PixelAt(x, y);
}

// Whether some pixel of `r` passes `test`.
template <typename Test>
bool AnyPixel(plat::BackBuffer& buffer, const plat::Rect& r, Test test) {
    std::lock_guard<std::mutex> l(buffer.lock());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (test(buffer.surface().PixelAt(x, y))) return true;
    return false;
}

// Sets g_nChannels for a test and puts it back afterwards.
class ChannelCount {
public:
    explicit ChannelCount(int n) : saved_(g_nChannels) { g_nChannels = n; }
    ~ChannelCount() { g_nChannels = saved_; }

private:
    int saved_;
};

inline void EnableAndShow(CChannelBank& bank, int first, int last) {
    for (int i = first; i <= last; ++i) {
        bank.EnableChannel(i, 1);
        bank.SetChannelShown(i, 1);
    }
}

}  // namespace display_test
