/*
 * Assigns channel numbers to the inputs of the opened devices: an input keeps its classic number
 * when that is below the channel count and still free, and the rest then fill the lowest free
 * numbers. The rank-based queries rebuild the table for devices 0 to count-1 on each call.
 */
#include "platform/capture/channel_numbering.h"

#include <cstddef>

namespace plat {

namespace {

constexpr int kDevices = 8;

int ClassicChannel(int device, int input, bool boardOffset) {
    if (boardOffset) return device - 4 + 4 * input;
    return device < 4 ? device + 4 * input : device + 4 + 4 * input;
}

std::vector<int> FirstDevices(int count) {
    std::vector<int> devices;
    for (int d = 0; d < count && d < kDevices; ++d) devices.push_back(d);
    return devices;
}

}  // namespace

std::vector<std::array<int, 2>> NumberChannels(const std::vector<int>& devices) {
    const int count = static_cast<int>(devices.size());
    const int channels = 2 * count;
    const bool boardOffset = count > 0 && devices.front() == 4;
    std::vector<std::array<int, 2>> out(devices.size(), {-1, -1});
    std::vector<bool> taken(static_cast<size_t>(channels), false);
    for (int k = 0; k < count; ++k) {
        for (int input = 0; input < 2; ++input) {
            const int c = ClassicChannel(devices[k], input, boardOffset);
            if (c >= 0 && c < channels && !taken[c]) {
                out[k][input] = c;
                taken[c] = true;
            }
        }
    }
    // Example: devices 0, 1, 2 give classic 0 and 4, 1 and 5, 2 and 6; with six channels, 6 is too
    // high, so input 1 of device 2 takes the lowest free number, 3.
    int free = 0;
    for (auto& pair : out) {
        for (int& c : pair) {
            if (c >= 0) continue;
            while (taken[free]) ++free;
            c = free;
            taken[free] = true;
        }
    }
    return out;
}

int ChannelOfInput(int rank, int count, int input) {
    if (count > kDevices || rank < 0 || rank >= count || input < 0 || input > 1) return -1;
    return NumberChannels(FirstDevices(count))[rank][input];
}

bool InputOfChannel(int channel, int count, int* rank, int* input) {
    if (count > kDevices || channel < 0 || channel >= 2 * count) return false;
    const auto numbers = NumberChannels(FirstDevices(count));
    for (int k = 0; k < count; ++k)
        for (int i = 0; i < 2; ++i)
            if (numbers[k][i] == channel) {
                *rank = k;
                *input = i;
                return true;
            }
    return false;
}

}  // namespace plat
