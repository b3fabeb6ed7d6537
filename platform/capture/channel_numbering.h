#pragma once
// How the inputs of a set of capture devices are numbered as channels.
//
// The classic rule: input i of device d is channel d + 4i for devices 0-3 and d + 4 + 4i for
// devices 4-7; when device 4 is the first that opened (devices 0-3 absent), devices 4-7
// take the places of 0-3 (d - 4 + 4i). Stored names, folders and alarm settings belong to
// these numbers, so every input whose classic number lies below the channel count (2 per
// opened device) keeps it. Sets with three, five, six or seven devices, or with gaps, give
// some inputs a classic number at or above the count; only those are placed anew, in
// device and input order, on the free numbers below the count from the lowest up.
#include <array>
#include <vector>

namespace plat {

// Channels of each device's two inputs; `devices` are the device numbers (0-7) of the
// opened devices in ascending order. channels[k][i] is input i of devices[k].
std::vector<std::array<int, 2>> NumberChannels(const std::vector<int>& devices);

// The same for devices 0 .. count-1 (the k-th opened device is ranked k): the channel of
// input `input` of the device ranked `rank`, or -1 for impossible arguments.
int ChannelOfInput(int rank, int count, int input);

// The inverse: rank and input of a channel; false when the channel is not below 2 * count.
bool InputOfChannel(int channel, int count, int* rank, int* input);

}  // namespace plat
