// Region numbering and deletion by object, also when two regions share a number.
#include "lib/models/region_numbers.h"

namespace {

TEST(RegionNumbers, LowestFreeNumber) {
    struct Case {
        std::vector<int> used;
        int whenFull;
        int expected;
    };
    std::vector<int> all(30);
    for (int i = 0; i < 30; ++i) all[i] = i;
    std::vector<int> allTwice = all;
    allTwice.insert(allTwice.end(), all.begin(), all.end());
    const std::vector<Case> cases = {
        {{}, 99, 0},
        {{0, 1, 2}, 99, 3},
        {{0, 2}, 99, 1},
        {{1, 1, 0, 0}, 99, 2},    // duplicates count once
        {{30, 31, 40}, 99, 0},    // numbers of 30 and above take nothing
        {all, 30, 30},
        {allTwice, 60, 60},
    };
    for (const Case& c : cases) EXPECT_EQ(LowestFreeRegionNumber(c.used, c.whenFull), c.expected);
}

TEST(RegionNumbers, DeletesTheRegionObjectAndEveryRuleHoldingIt) {
    CMotionRuleSet set;
    MotionRegion* a = set.AddRegion(0, 20, {{0, 0}});
    MotionRegion* b = set.AddRegion(0, 20, {{1, 1}});
    MotionRegion* c = set.AddRegion(0, 20, {{2, 2}});
    ASSERT_TRUE(a && b && c);
    a->id = 3;
    b->id = 3;  // two regions with one number, as a loaded file may hold them
    set.AddRule(MotionRule::kOr, {});
    set.Rules()[0]->regions = {a};
    set.AddRule(MotionRule::kAnd, {});
    set.Rules()[1]->regions = {b, c};
    set.AddRule(MotionRule::kOr, {});
    set.Rules()[2]->regions = {c};

    EXPECT_EQ(DeleteRegionAndRules(set, b), 1);
    ASSERT_EQ(set.Regions().size(), 2u);
    EXPECT_EQ(set.Regions()[0].get(), a) << "the other region with number 3 stays";
    EXPECT_EQ(set.Regions()[1].get(), c);
    ASSERT_EQ(set.Rules().size(), 2u);
    EXPECT_EQ(set.Rules()[0]->regions, std::vector<MotionRegion*>{a});
    EXPECT_EQ(set.Rules()[1]->regions, std::vector<MotionRegion*>{c});

    MotionRegion stranger;
    EXPECT_EQ(DeleteRegionAndRules(set, &stranger), -1);
    EXPECT_EQ(set.Regions().size(), 2u);
    EXPECT_EQ(DeleteRegionAndRules(set, a), 1);
    EXPECT_EQ(DeleteRegionAndRules(set, c), 1);
    EXPECT_TRUE(set.Rules().empty());
    EXPECT_TRUE(set.Regions().empty());
}

}  // namespace

TEST(RegionNumbers, WholePictureRegionAfterExistingOnes) {
    CMotionRuleSet set;
    MotionRegion* old = set.AddRegion(0, 50, {{3, 4}});
    ASSERT_TRUE(old);
    old->triggered = 1;
    old->pending = 1;
    EXPECT_TRUE(LacksRuleOrRegion(set));
    AddWholePictureRegion(set);
    EXPECT_EQ(old->triggered, 0);
    EXPECT_EQ(old->pending, 0);
    ASSERT_EQ(set.Regions().size(), 2u);
    const MotionRegion& whole = *set.Regions()[1];
    EXPECT_EQ(whole.id, 0);
    EXPECT_EQ(whole.sensitivity, 20);
    EXPECT_EQ(whole.duration, 0);
    ASSERT_EQ(whole.cells.size(), 400u);
    EXPECT_EQ(whole.cells[1].column, 0) << "rows run inside columns";
    EXPECT_EQ(whole.cells[1].row, 1);
    EXPECT_EQ(whole.cells[20].column, 1);
    ASSERT_EQ(set.Rules().size(), 1u);
    EXPECT_EQ(set.Rules()[0]->type, MotionRule::kOr);
    EXPECT_EQ(set.Rules()[0]->regions, std::vector<MotionRegion*>{set.Regions()[1].get()});
    EXPECT_FALSE(LacksRuleOrRegion(set));
}

TEST(RegionNumbers, TakingContentsMovesRulesRegionsAndNextNumber) {
    CMotionRuleSet live, edited;
    live.AddRegion(0, 20, {{0, 0}});
    live.AddRule(MotionRule::kOr, {0});
    for (int i = 0; i < 3; ++i) edited.AddRegion(1, 30, {{i, i}});
    edited.AddRule(MotionRule::kAnd, {0, 2});
    const MotionRegion* third = edited.Regions()[2].get();
    live.TakeContentsOf(edited);
    EXPECT_TRUE(edited.Regions().empty());
    EXPECT_TRUE(edited.Rules().empty());
    ASSERT_EQ(live.Regions().size(), 3u);
    ASSERT_EQ(live.Rules().size(), 1u);
    EXPECT_EQ(live.Rules()[0]->regions[1], third) << "rules still hold the moved regions";
    EXPECT_EQ(live.NextRegionId(), 3);
}
