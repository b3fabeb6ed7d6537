/*
 * Checks the video standards a capture graph offers and how they map onto V4L2 standard ids. The
 * first test checks the table of names and bits that CCaptureGraph converts in both directions.
 * The second checks the one-to-one mapping in the platform layer between those bits and V4L2 ids.
 * The last two list, read and set a standard, first on a graph with no device and then on a
 * synthetic device that an environment variable turns on.
 */
#include <gtest/gtest.h>
#include <linux/videodev2.h>

#include <string>
#include <vector>

#include "platform/capture/video_standard.h"
#include "server/capture/capture_graph.h"

namespace {

// One choosable standard: the name the choice shows and the bit the graph stores for it. The
// "None" row pairs the name with bit 0.
struct Entry {
    const char* name;
    long bit;
};

// The choosable standards, in the order the choice lists them.
const std::vector<Entry> kTable = {
    {"None", 0x0},        {"NTSC_M", 0x1},       {"NTSC_M_J", 0x2},    {"NTSC_433", 0x4},
    {"PAL_B", 0x10},      {"PAL_D", 0x20},       {"PAL_H", 0x80},      {"PAL_I", 0x100},
    {"PAL_M", 0x200},     {"PAL_N", 0x400},      {"PAL_60", 0x800},    {"SECAM_B", 0x1000},
    {"SECAM_D", 0x2000},  {"SECAM_G", 0x4000},   {"SECAM_H", 0x8000},  {"SECAM_K", 0x10000},
    {"SECAM_K1", 0x20000}, {"SECAM_L", 0x40000}, {"SECAM_L1", 0x80000}, {"PAL_N_COMBO", 0x100000},
};

// Every row must convert name to bit and bit back to the same name. Any lookup that finds no row
// gives 0 for a name, or false for a bit.
TEST(VideoStandardTable, NamesAndBitsBothWays) {
    for (const Entry& e : kTable) {
        SCOPED_TRACE(e.name);
        EXPECT_EQ(CCaptureGraph::VideoStandardFromName(e.name), e.bit);
        std::string name;
        ASSERT_TRUE(CCaptureGraph::VideoStandardName(e.bit, name));
        EXPECT_EQ(name, e.name);
    }
    // PAL_G is neither offered nor recognised; names are compared exactly.
    std::string name;
    EXPECT_EQ(CCaptureGraph::VideoStandardFromName("PAL_G"), 0);
    // 0x40 has no row in the table, so it has no name even though it is a single bit.
    EXPECT_FALSE(CCaptureGraph::VideoStandardName(0x40, name));
    EXPECT_EQ(CCaptureGraph::VideoStandardFromName("ntsc_m"), 0);
    EXPECT_EQ(CCaptureGraph::VideoStandardFromName(""), 0);
    // A null name gives 0, the same as an unknown or empty name.
    EXPECT_EQ(CCaptureGraph::VideoStandardFromName(nullptr), 0);
    // 0x3 is NTSC_M (0x1) and NTSC_M_J (0x2) together. Only single bits that have a row get a
    // name, so this combination gets none.
    EXPECT_FALSE(CCaptureGraph::VideoStandardName(0x3, name));
}

TEST(VideoStandardTable, EveryBitHasItsOwnV4l2Standard) {
    // Collects the V4L2 ids met so far. An id that overlaps them would mean two table bits share
    // one V4L2 standard.
    uint64_t seen = 0;
    for (const Entry& e : kTable) {
        // The None row has no V4L2 counterpart and is checked on its own below, as
        // V4l2StandardOf(0).
        if (e.bit == 0) continue;
        SCOPED_TRACE(e.name);
        const uint64_t id = plat::V4l2StandardOf(static_cast<uint32_t>(e.bit));
        ASSERT_NE(id, 0u);
        EXPECT_EQ(seen & id, 0u) << "two bits share a V4L2 standard";
        seen |= id;
        // Converting back from the V4L2 id must return the exact bit it came from.
        EXPECT_EQ(plat::StandardBitOfV4l2(id), static_cast<uint32_t>(e.bit));
    }
    EXPECT_EQ(plat::V4l2StandardOf(plat::kStdNtscM), V4L2_STD_NTSC_M);
    EXPECT_EQ(plat::V4l2StandardOf(plat::kStdPalNCombo), V4L2_STD_PAL_Nc);
    EXPECT_EQ(plat::V4l2StandardOf(0), 0u);
    // A combination of bits has no V4L2 id, just as it has no name.
    EXPECT_EQ(plat::V4l2StandardOf(0x3), 0u);
    // A driver reporting the PAL group reads as its first member; its mask lists them all.
    EXPECT_EQ(plat::StandardBitOfV4l2(V4L2_STD_PAL), plat::kStdPalB);
    // A mask keeps every member of a V4L2 group, here two bits. Converting the same group to a
    // single bit would give only its first member.
    EXPECT_EQ(plat::StandardMaskOfV4l2(V4L2_STD_PAL_BG), plat::kStdPalB | plat::kStdPalG);
    EXPECT_EQ(plat::StandardMaskOfV4l2(V4L2_STD_PAL_G), plat::kStdPalG);
}

// Without a started device, listing clears the caller's vector (the "stale" entry goes) and counts
// 0. Getting and setting the standard both return 0.
TEST(VideoStandardTable, GraphWithoutDeviceHasNoStandard) {
    CCaptureGraph graph(320, 240);
    std::vector<std::string> names = {"stale"};
    EXPECT_EQ(graph.ListVideoStandards(names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(graph.GetVideoStandard(), 0);
    EXPECT_EQ(graph.SetVideoStandard(0x1), 0);
}

TEST(VideoStandardTable, SyntheticDeviceListsTheTableAndKeepsItsStandard) {
    // The variable makes Start open a synthetic device by name. It is unset at the end so that it
    // does not reach the tests after this one.
    setenv("KOVA_SYNTHETIC_DEVICES", "1", 1);
    {
        CCaptureGraph graph(320, 240);
        ASSERT_EQ(graph.Start("BT878 Capture 0", 0), 1);
        std::vector<std::string> names;
        // 20 names: every table row, None included, in table order.
        ASSERT_EQ(graph.ListVideoStandards(names), 20);
        for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], kTable[i].name);
        const long before = graph.GetVideoStandard();
        EXPECT_NE(before, 0);
        // SetVideoStandard returns the standard it replaced. 0x10 is PAL_B in the table.
        EXPECT_EQ(graph.SetVideoStandard(0x10), before);
        EXPECT_EQ(graph.GetVideoStandard(), 0x10);
        EXPECT_EQ(graph.SetVideoStandard(0x3), 0);  // not a standard: refused, kept
        EXPECT_EQ(graph.GetVideoStandard(), 0x10);
    }
    CCaptureGraph reopened(320, 240);  // the standard survives closing and reopening
    ASSERT_EQ(reopened.Start("BT878 Capture 0", 0), 1);
    EXPECT_EQ(reopened.GetVideoStandard(), 0x10);
    // Setting again returns 0x10, the standard kept from the graph that was closed.
    EXPECT_EQ(reopened.SetVideoStandard(0x1), 0x10);
    unsetenv("KOVA_SYNTHETIC_DEVICES");
}

}  // namespace
