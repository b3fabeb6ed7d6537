/*
 * Tests the plat channel numbering against a reference classic layout. ChannelOfInput maps a
 * device's rank (its position among opened devices), the device count and an input (0 or 1) to a
 * channel, and InputOfChannel inverts that. NumberChannels takes the actual device numbers, keeps
 * each input's classic channel when it lies below twice the device count, and gives the moved
 * inputs the free channels. Tests cover the three full layouts, small counts, chosen gaps, every
 * subset of devices 0-7, and rejected arguments.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "platform/capture/channel_numbering.h"

namespace {

using plat::ChannelOfInput;
using plat::InputOfChannel;

// The classic numbering, valid for devices 0-3, 0-7 and 4-7 (the board offset set when
// device 4 is the first to open).
int ClassicChannel(int device, int input, bool boardOffset) {
    // With the offset, device 4 stands in for device 0, e.g. device 6 input 1 → 6 - 4 + 4 = 6.
    if (boardOffset) return device - 4 + 4 * input;
    // Devices 4-7 skip past the eight channels of devices 0-3, e.g. device 6 input 1 → 6 + 4 + 4 =
    // 14 and device 4 input 0 → 8.
    return device < 4 ? device + 4 * input : device + 4 + 4 * input;
}

// ChannelOfInput sees only rank and count, so devices 4-7 (ranks 0-3, count 4) must give the same
// channels as devices 0-3, which the board offset in ClassicChannel reproduces.
TEST(ChannelNumbering, MatchesTheClassicLayoutWhereItWorks) {
    struct Case {
        const char* name;
        std::vector<int> devices;
        bool boardOffset;
    };
    const Case cases[] = {
        {"devices 0-3", {0, 1, 2, 3}, false},
        {"devices 0-7", {0, 1, 2, 3, 4, 5, 6, 7}, false},
        {"devices 4-7", {4, 5, 6, 7}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.devices.size());
        for (int rank = 0; rank < n; ++rank)
            for (int input = 0; input < 2; ++input) {
                const int channel = ChannelOfInput(rank, n, input);
                EXPECT_EQ(channel, ClassicChannel(c.devices[rank], input, c.boardOffset));
                int backRank = -1, backInput = -1;
                ASSERT_TRUE(InputOfChannel(channel, n, &backRank, &backInput));
                // Compared through the device list, so the check is on which device comes back
                // rather than on the raw rank.
                EXPECT_EQ(c.devices[backRank], c.devices[rank]);
                EXPECT_EQ(backInput, input);
            }
    }
}

TEST(ChannelNumbering, KnownChannelsOfFullAndUpperSets) {
    // Devices 0-7: device 6 input 1 is channel 14, and channel 14 goes back to it.
    EXPECT_EQ(ChannelOfInput(6, 8, 1), 14);
    int rank, input;
    ASSERT_TRUE(InputOfChannel(14, 8, &rank, &input));
    EXPECT_EQ(rank, 6);
    EXPECT_EQ(input, 1);
    // Devices 4-7 (ranks 0-3): device 4 input 1 is channel 4, device 7 input 0 channel 3,
    // channel 5 is device 5 input 1.
    EXPECT_EQ(ChannelOfInput(0, 4, 1), 4);
    EXPECT_EQ(ChannelOfInput(3, 4, 0), 3);
    ASSERT_TRUE(InputOfChannel(5, 4, &rank, &input));
    // Adding 4 turns the rank back into a device number in the 4-7 set.
    EXPECT_EQ(rank + 4, 5);
    EXPECT_EQ(input, 1);
}

// With three devices, rank 2 input 1 would classically be channel 6, outside 0-5, so it takes
// channel 3, the one left free. With five devices, rank 4 keeps 8 and its input 1 moves from 12 to
// 9. With six, ranks 4 and 5 keep 8 and 9, and their inputs 1 move from 12 and 13 to 10 and 11.
TEST(ChannelNumbering, SmallSetsKeepEveryInputBelowTheChannelCount) {
    // Forward tables: channel of (rank, input) for one, two, three and six devices.
    struct Case {
        int count;
        std::vector<int> input0, input1;
    };
    const Case cases[] = {
        {1, {0}, {1}},
        {2, {0, 1}, {2, 3}},
        {3, {0, 1, 2}, {4, 5, 3}},
        {5, {0, 1, 2, 3, 8}, {4, 5, 6, 7, 9}},
        {6, {0, 1, 2, 3, 8, 9}, {4, 5, 6, 7, 10, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        std::set<int> seen;
        for (int rank = 0; rank < c.count; ++rank) {
            EXPECT_EQ(ChannelOfInput(rank, c.count, 0), c.input0[rank]);
            EXPECT_EQ(ChannelOfInput(rank, c.count, 1), c.input1[rank]);
            seen.insert(c.input0[rank]);
            seen.insert(c.input1[rank]);
        }
        // 2 × count distinct channels whose highest is below 2 × count means they fill 0 … 2 ×
        // count - 1 exactly.
        EXPECT_EQ(static_cast<int>(seen.size()), 2 * c.count);
        EXPECT_LT(*seen.rbegin(), 2 * c.count);
        // Inverse of every channel, and nothing at or above the count.
        for (int channel = 0; channel < 2 * c.count; ++channel) {
            int rank, input;
            ASSERT_TRUE(InputOfChannel(channel, c.count, &rank, &input));
            EXPECT_EQ(ChannelOfInput(rank, c.count, input), channel);
        }
        int rank, input;
        // The first channel past the range and -1 are both refused.
        EXPECT_FALSE(InputOfChannel(2 * c.count, c.count, &rank, &input));
        EXPECT_FALSE(InputOfChannel(-1, c.count, &rank, &input));
    }
}

// With {0, 1, 2, 3, 5, 7} the count is 12. Device 5 keeps 9 and device 7 keeps 11, while their
// classic inputs 1 (13 and 15) move to the free channels 8 and 10 in device order. With {4, 6} the
// board offset applies: 0 and 2 stay, 4 → 1, 6 → 3.
TEST(ChannelNumbering, InputsKeepTheirClassicNumberBelowTheCountAndOnlyLostOnesMove) {
    // Device numbers opened -> channel of each device's input 0 and input 1.
    struct Case {
        std::vector<int> devices;
        std::vector<std::array<int, 2>> channels;
    };
    const Case cases[] = {
        {{0, 1, 2}, {{0, 4}, {1, 5}, {2, 3}}},
        {{0, 1, 2, 3, 4}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 9}}},
        {{0, 1, 2, 3, 4, 5, 6}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {8, 12}, {9, 13}, {10, 11}}},
        {{0, 2}, {{0, 1}, {2, 3}}},
        {{1, 3}, {{1, 0}, {3, 2}}},
        {{4, 6}, {{0, 1}, {2, 3}}},
        {{4, 5, 6}, {{0, 4}, {1, 5}, {2, 3}}},
        {{0, 5}, {{0, 1}, {2, 3}}},
        {{0, 1, 2, 3, 5, 7}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}, {9, 8}, {11, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.devices));
        EXPECT_EQ(plat::NumberChannels(c.devices), c.channels);
    }
}

// Covers all 255 non-empty subsets of devices 0-7. The offset applies only when the lowest device
// is 4. Each subset is checked for channels in range, no channel shared, and every classic channel
// below the count kept.
TEST(ChannelNumbering, EverySetOfDevicesKeepsWhatItCanAndFillsTheRest) {
    for (int mask = 1; mask < 256; ++mask) {
        std::vector<int> devices;
        for (int d = 0; d < 8; ++d)
            if (mask & (1 << d)) devices.push_back(d);
        SCOPED_TRACE(::testing::PrintToString(devices));
        const int count = 2 * static_cast<int>(devices.size());
        // E.g. {5, 7} starts at 5, so no offset applies; its classic channels 9, 13, 11 and 15 all
        // lie at or above 4, so none is checked and all may move.
        const bool boardOffset = devices.front() == 4;
        const auto numbers = plat::NumberChannels(devices);
        std::set<int> seen;
        for (size_t k = 0; k < devices.size(); ++k)
            for (int input = 0; input < 2; ++input) {
                const int channel = numbers[k][input];
                ASSERT_GE(channel, 0);
                ASSERT_LT(channel, count);
                seen.insert(channel);
                const int classic = ClassicChannel(devices[k], input, boardOffset);
                if (classic < count) {
                    EXPECT_EQ(channel, classic) << "device " << devices[k] << " input " << input;
                }
            }
        EXPECT_EQ(static_cast<int>(seen.size()), count) << "two inputs on one channel";
    }
}

// A zero count, rank 3 of 3 and input 2 are each refused: -1 from ChannelOfInput, false from
// InputOfChannel.
TEST(ChannelNumbering, RejectsImpossibleArguments) {
    EXPECT_EQ(ChannelOfInput(0, 0, 0), -1);
    EXPECT_EQ(ChannelOfInput(3, 3, 0), -1);
    EXPECT_EQ(ChannelOfInput(0, 3, 2), -1);
    int rank, input;
    EXPECT_FALSE(InputOfChannel(0, 0, &rank, &input));
}

}  // namespace
