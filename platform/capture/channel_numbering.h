#pragma once
// How the inputs of a set of capture devices are numbered as channels. The devices that
// opened are ranked 0..count-1 in device-number order and grouped in banks of four: a
// bank's first inputs come first, then its second inputs; each bank of m devices takes 2m
// numbers. With four or eight devices this is the classic layout (input 0 of devices 0-3
// on channels 0-3, their inputs 1 on 4-7, the next bank on 8-15), and any other set still
// gives every input its own channel below 2 * count.
namespace plat {

inline int ChannelOfInput(int rank, int count, int input) {
    if (rank < 0 || rank >= count || input < 0 || input > 1) return -1;
    const int bank = rank / 4;
    const int devicesInBank = count - bank * 4 < 4 ? count - bank * 4 : 4;
    return bank * 8 + rank % 4 + devicesInBank * input;
}

// The inverse: rank and input of a channel; false when the channel is not below 2 * count.
inline bool InputOfChannel(int channel, int count, int* rank, int* input) {
    if (channel < 0 || channel >= 2 * count) return false;
    const int bank = channel / 8;
    const int devicesInBank = count - bank * 4 < 4 ? count - bank * 4 : 4;
    const int offset = channel - bank * 8;
    *input = offset / devicesInBank;
    *rank = bank * 4 + offset % devicesInBank;
    return true;
}

}  // namespace plat
