/*
 * Drives CMotionRuleSet with synthetic frames and a fixed tick source. The tests cover how often
 * it checks, how a region goes from pending to triggered, the change threshold for each stored
 * sensitivity, the grey measure around 192, AND/OR rules, grid orientation and region validation.
 * They also cover deleting regions and the saved blob's layout through Save, Load and Clone. Each
 * check points the set at a frame's bytes and calls Process with an explicit tick. Construction
 * reads the tick source, which is pinned to 0, so ticks in the tests count from 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/base/tick.h"
#include "lib/pictures/image_helpers.h"
#include "lib/models/motion_rule_set.h"
#include "tests/support/blob_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::Patched;
using kova_test::Prefix;
using kova_test::SaveAll;
// Every cell is 16 columns by 12 rows, as PaintCell draws it. So 320x240 gives a 20 by 20 grid,
// with columns and rows 0 to 19.
constexpr int kW = CMotionRuleSet::kWidth;
constexpr int kH = CMotionRuleSet::kHeight;

// A 320x240 bottom-up DIB (blue, green, red) of grey pixels.
struct Frame {
    Bytes dib = Bytes(CMotionRuleSet::kFrameBytes, 0);

    // Every byte of all three channels gets the same level, so each pixel is neutral grey.
    explicit Frame(uint8_t level = 40) { std::memset(dib.data(), level, dib.size()); }

    // Paints picture rows [top, top + rows) as seen on screen (row 0 at the top) and
    // columns [left, left + cols) with a grey level.
    void Paint(int top, int rows, int left, int cols, uint8_t level) {
        for (int y = top; y < top + rows; ++y) {
            // The buffer is bottom-up, so screen row y is buffer row kH - 1 - y. For example,
            // screen row 0 is the last row of the buffer.
            uint8_t* line = dib.data() + (kH - 1 - y) * kW * 3;
            std::memset(line + left * 3, level, static_cast<size_t>(cols) * 3);
        }
    }
    // Paints grid cell (column, row).
    void PaintCell(int column, int row, uint8_t level) { Paint(row * 12, 12, column * 16, 16, level); }
};

// Grey level that the detector sees for a neutral pixel of this level.
int GreyOf(uint8_t level) {
    // Goes through the detector's own RgbToGrey, so the tests do not depend on its weights.
    uint8_t px[3] = {level, level, level};
    uint8_t g = 0;
    RgbToGrey(1, 1, px, &g);
    return g;
}

// A neutral level whose grey lies exactly `delta` above the grey of `base`.
uint8_t LevelAbove(uint8_t base, int delta) {
    // Tries levels from `base` upward, as the grey rises with the level for neutral pixels. When
    // no level gives exactly the wanted grey, the test is marked failed and `base` is returned.
    for (int v = base; v < 256; ++v)
        if (GreyOf(static_cast<uint8_t>(v)) == GreyOf(base) + delta) return static_cast<uint8_t>(v);
    ADD_FAILURE() << "no level " << delta << " above " << int(base);
    return base;
}

class MotionTest : public ::testing::Test {
protected:
    // The tick source is pinned, so no test depends on the clock. TearDown restores the normal
    // source for later tests.
    void SetUp() override { plat::SetTickSourceForTest([] { return plat::Tick{0}; }); }
    void TearDown() override { plat::SetTickSourceForTest(nullptr); }

    // Runs one check on `frame` at `tick`.
    int Check(CMotionRuleSet& set, const Frame& frame, int tick) {
        // Only the pointer is kept, so the frame must stay alive until Process returns.
        set.SetFrameSource(frame.dib.data());
        return set.Process(tick);
    }
};

TEST_F(MotionTest, ChecksAtMostEvery500MsUnlessTestPattern) {
    CMotionRuleSet set;
    // An AND rule over no regions holds, so each real check returns 1 and each skipped check
    // returns 0.
    set.AddRule(MotionRule::kAnd, {});  // always holds, so every real check fires
    Frame plain;
    EXPECT_EQ(Check(set, plain, 499), 0) << "499 ms after construction";
    EXPECT_EQ(Check(set, plain, 500), 1);

    Frame pattern;
    // One pixel of the first buffer row, which is the bottom of the screen, gets blue 192 with
    // green and red 0. This is the pattern the set spots.
    uint8_t* px = pattern.dib.data() + 65 * 3;
    px[0] = 192, px[1] = 0, px[2] = 0;
    EXPECT_EQ(Check(set, pattern, 999), 0) << "499 ms after the last check the frame is not looked at";

    CMotionRuleSet quiet;  // no rule: only the pattern can fire it
    EXPECT_EQ(Check(quiet, plain, 600), 0);
    // 610 is only 10 ms after the check at 600, so nothing is looked at.
    EXPECT_EQ(Check(quiet, pattern, 610), 0) << "the pattern does not bypass the spacing";
    EXPECT_EQ(Check(quiet, pattern, 1100), 1);
    // At 1101 the spacing is still counted from the check at 600, so the pattern is seen again.
    EXPECT_EQ(Check(quiet, pattern, 1101), 1) << "a pattern hit does not count as a check";
    // At 1102, 502 ms after 600, a real check runs, and with no rules it returns 0.
    EXPECT_EQ(Check(quiet, plain, 1102), 0);
}

TEST_F(MotionTest, RegionPendsThenTriggersAfterItsDurationAndFallsBackAtOnce) {
    CMotionRuleSet set;
    MotionRegion* region = set.AddRegion(3, 50, {{5, 5}});
    ASSERT_NE(region, nullptr);
    set.AddRule(MotionRule::kOr, {region->id});

    Frame dark(40), bright(40);
    bright.PaintCell(5, 5, 120);
    struct Step {
        int tick;
        bool bright;
        int pending, triggered, fires;
    };
    // The picture alternates while the cell changes; a repeated picture is a quiet check.
    const Step steps[] = {
        {1000, true, 1, 0, 0},   // change against the black start picture
        {1500, false, 1, 0, 0},  // still changing
        {2500, true, 1, 0, 0},
        {3999, false, 1, 0, 0},  // 2,999 ms after the first detection
        {4499, true, 1, 1, 1},
        {4999, false, 1, 1, 1},  // stays triggered
        {5499, false, 0, 0, 0},  // a quiet check (same picture) clears both flags
        {6000, true, 1, 0, 0},   // and the count starts again
    };
    // The region's duration is 3, read as 3,000 ms. It is pending from the first change at 1000,
    // triggered once 3,000 ms have passed, and cleared by a check that sees no change. The OR rule
    // over it makes the result follow `triggered`.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tick);
        EXPECT_EQ(Check(set, s.bright ? bright : dark, s.tick), s.fires);
        EXPECT_EQ(region->pending, s.pending);
        EXPECT_EQ(region->triggered, s.triggered);
    }

    CMotionRuleSet exact;
    MotionRegion* r2 = exact.AddRegion(3, 50, {{5, 5}});
    Check(exact, bright, 1000);
    Check(exact, dark, 4000);
    // Triggering needs at least the duration, not more than it: 4000 - 1000 = 3000.
    EXPECT_EQ(r2->triggered, 1) << "exactly 3,000 ms after the first detection";
    // ResetRegions clears both flags without any check.
    set.ResetRegions();
    EXPECT_EQ(region->pending, 0);
    EXPECT_EQ(region->triggered, 0);
}

TEST_F(MotionTest, ThresholdFollowsSensitivity) {
    struct Case {
        int stored;
        int threshold;
    };
    // Stored values are 100 minus the sensitivity the operator sets.
    const Case cases[] = {{50, 12}, {5, 8}, {9, 8}, {10, 12}, {69, 12}, {70, 20}, {95, 20},
                          {-50, 8}, {200, 8}};
    // Stored values below 10 give 8, 10 to 69 give 12 and 70 or more give 20. The out-of-range
    // values -50 and 200 both give 8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        ASSERT_EQ(CMotionRuleSet::ThresholdFor(c.stored), c.threshold);
        // A change measure of exactly the threshold counts, one below does not. The measure
        // is the grey difference x 100 / 255, so a difference d gives d x 100 / 255.
        for (int measure : {c.threshold - 1, c.threshold}) {
            // Finds the smallest grey difference whose measure reaches `measure`. For threshold
            // 12, a measure of 12 needs d = 31 (3100 / 255 = 12) and a measure of 11 needs d = 29
            // (2900 / 255 = 11).
            int d = 0;
            while (d * 100 / 255 < measure) ++d;
            CMotionRuleSet set;
            MotionRegion* region = set.AddRegion(0, c.stored, {{0, 0}});
            Frame base(40), moved(40);
            moved.PaintCell(0, 0, LevelAbove(40, d));
            // Two checks of the same picture come first, so the region starts unpending before the
            // changed frame.
            Check(set, base, 1000);  // settles the start picture
            Check(set, base, 1500);
            ASSERT_EQ(region->pending, 0);
            Check(set, moved, 2000);
            // The region's duration is 0, so pending alone shows whether the cell counted as
            // changed.
            EXPECT_EQ(region->pending, measure >= c.threshold ? 1 : 0) << "measure " << measure;
        }
    }
}

TEST_F(MotionTest, ChangesEitherSideOf192CountByDistanceFrom192) {
    CMotionRuleSet set;
    MotionRegion* region = set.AddRegion(0, 50, {{3, 3}});
    // 192 - 30 and 192 + 30 are equally far from 192: no change is measured.
    const int below = 162, above = 222;
    // Level 0 has grey 0, not 162 or 222, so a 0 left here means no level was found.
    uint8_t lo = 0, hi = 0;
    for (int v = 0; v < 256; ++v) {
        if (GreyOf(static_cast<uint8_t>(v)) == below) lo = static_cast<uint8_t>(v);
        if (GreyOf(static_cast<uint8_t>(v)) == above) hi = static_cast<uint8_t>(v);
    }
    ASSERT_NE(lo, 0);
    ASSERT_NE(hi, 0);
    Frame a(40), b(40);
    a.PaintCell(3, 3, lo);
    b.PaintCell(3, 3, hi);
    Check(set, a, 1000);
    Check(set, a, 1500);
    ASSERT_EQ(region->pending, 0);
    Check(set, b, 2000);
    // Greys 162 and 222 lie 30 on either side of 192, so they measure alike and the region stays
    // unpending.
    EXPECT_EQ(region->pending, 0);
}

TEST_F(MotionTest, AndOrRules) {
    CMotionRuleSet andSet, orSet;
    for (CMotionRuleSet* set : {&andSet, &orSet}) {
        ASSERT_NE(set->AddRegion(0, 50, {{2, 2}}), nullptr);   // id 0
        ASSERT_NE(set->AddRegion(0, 50, {{15, 15}}), nullptr);  // id 1
    }
    andSet.AddRule(MotionRule::kAnd, {0, 1});
    orSet.AddRule(MotionRule::kOr, {0, 1});

    struct Case {
        bool first, second;
        int andFires, orFires;
    };
    const Case cases[] = {{false, false, 0, 0}, {true, false, 0, 1}, {false, true, 0, 1}, {true, true, 1, 1}};
    // The tick rises by 1000 per frame across all cases, so each check is far enough from the last
    // to run.
    int tick = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << c.second);
        CMotionRuleSet* sets[] = {&andSet, &orSet};
        // Flags are cleared per case, so an earlier case's trigger cannot carry over.
        for (CMotionRuleSet* set : sets) set->ClearRegionFlags();
        // Two changing checks in a row trigger a region of duration 0.
        Frame frames[3];
        for (int i = 0; i < 3; ++i) {
            // Frames alternate 40, 140, 40, so each of the three checks sees a change, and the
            // last result shows whether the rule held.
            const uint8_t level = static_cast<uint8_t>(i % 2 ? 140 : 40);
            if (c.first) frames[i].PaintCell(2, 2, level);
            if (c.second) frames[i].PaintCell(15, 15, level);
        }
        int andResult = 0, orResult = 0;
        for (const Frame& f : frames) {
            tick += 1000;
            andResult = Check(andSet, f, tick);
            orResult = Check(orSet, f, tick);
        }
        EXPECT_EQ(andResult, c.andFires);
        EXPECT_EQ(orResult, c.orFires);
    }

    CMotionRuleSet empty;
    empty.AddRule(MotionRule::kOr, {});
    // Type 7 is neither kAnd nor kOr.
    empty.AddRule(7, {});
    Frame f;
    EXPECT_EQ(Check(empty, f, 1000), 0) << "an empty OR rule and an unknown type never hold";
}

TEST_F(MotionTest, MotionAtTheTopOfThePictureIsFoundInTheTopCells) {
    CMotionRuleSet set;
    MotionRegion* top = set.AddRegion(0, 50, {{10, 0}});
    MotionRegion* bottom = set.AddRegion(0, 50, {{10, 19}});
    Frame still(40), moved(40);
    // Columns 160 to 175 and screen rows 0 to 11 are exactly cell (10, 0). The bottom strip below,
    // rows 228 to 239, is cell (10, 19).
    moved.Paint(0, 12, 160, 16, 150);  // the top strip of the picture, where cell (10, 0) is drawn
    Check(set, still, 1000);
    Check(set, still, 1500);
    Check(set, moved, 2000);
    EXPECT_EQ(top->pending, 1);
    EXPECT_EQ(bottom->pending, 0);

    CMotionRuleSet other;
    MotionRegion* top2 = other.AddRegion(0, 50, {{10, 0}});
    MotionRegion* bottom2 = other.AddRegion(0, 50, {{10, 19}});
    Frame low(40);
    low.Paint(228, 12, 160, 16, 150);  // the bottom strip
    Check(other, still, 1000);
    Check(other, still, 1500);
    Check(other, low, 2000);
    EXPECT_EQ(top2->pending, 0);
    EXPECT_EQ(bottom2->pending, 1);
}

TEST_F(MotionTest, AddRegionRefusesCellsOffTheGridAndBadDurations) {
    struct Case {
        int duration;
        std::vector<MotionCell> cells;
        bool accepted;
    };
    const Case cases[] = {
        {0, {{0, 0}}, true},    {99, {{19, 19}}, true}, {5, {}, false},
        {-1, {{0, 0}}, false},  {100, {{0, 0}}, false}, {5, {{20, 0}}, false},
        {5, {{0, -1}}, false},  {5, {{1, 1}, {0, 20}}, false},
    };
    // Only accepted regions take ids, and they are numbered from 0 in order. Valid durations are 0
    // to 99, a region needs at least one cell, and every cell must lie in columns and rows 0 to
    // 19.
    CMotionRuleSet set;
    int expectedId = 0;
    for (const Case& c : cases) {
        MotionRegion* r = set.AddRegion(c.duration, 50, c.cells);
        EXPECT_EQ(r != nullptr, c.accepted) << c.duration;
        if (r) {
            EXPECT_EQ(r->id, expectedId++);
        }
    }
    EXPECT_EQ(set.NextRegionId(), expectedId) << "a refused region takes no id";
}

TEST_F(MotionTest, DeleteRegionUnlinksItFromEveryRule) {
    CMotionRuleSet set;
    set.AddRegion(1, 50, {{0, 0}});
    set.AddRegion(1, 50, {{1, 1}});
    MotionRule* a = set.AddRule(MotionRule::kAnd, {0, 1});
    MotionRule* b = set.AddRule(MotionRule::kOr, {1});
    EXPECT_EQ(set.DeleteRegion(1), 1);
    EXPECT_EQ(set.DeleteRegion(1), 0);
    EXPECT_EQ(set.FindRegion(1), nullptr);
    ASSERT_EQ(a->regions.size(), 1u);
    EXPECT_EQ(a->regions[0]->id, 0);
    EXPECT_TRUE(b->regions.empty());
    Frame f;
    // Region 1 was deleted, and rule a's remaining region 0 has no change, so the result is 0.
    EXPECT_EQ(Check(set, f, 1000), 0);  // would read the freed region otherwise
}

void FillSample(CMotionRuleSet& set) {
    // Two regions, of three cells and one cell, and two rules. Rule 0 uses both regions and rule 1
    // uses region 1. The blob offsets used below follow from this layout.
    set.AddRegion(3, 40, {{0, 0}, {19, 19}, {4, 7}});
    set.AddRegion(0, 95, {{10, 3}});
    set.AddRule(MotionRule::kAnd, {0, 1});
    set.AddRule(MotionRule::kOr, {1});
}

TEST_F(MotionTest, SaveLoadAndCloneKeepRegionsAndRules) {
    CMotionRuleSet set;
    FillSample(set);
    set.FindRegion(0)->pending = 1;
    set.FindRegion(0)->triggered = 1;
    set.FindRegion(0)->firstDetection = 1234;
    // Layout: region count at 0, then per region a 16-byte header with the duration at +0 and the
    // cell count at +12, followed by 8 bytes per cell as column then row. Region 0's cells start
    // at 20, region 1's header at 44, the rule count at 68 and rule 0's region count at 76. The
    // ids are at 80 and 84, rule 1's id at 96, and the total is 100.
    const Bytes blob = SaveAll(set);
    // 4 + 2 x 16 + 4 x 8 cells + 4 + (8 + 8) + (8 + 4)
    EXPECT_EQ(blob.size(), 4u + 32u + 32u + 4u + 16u + 12u);

    CMotionRuleSet loaded;
    ASSERT_EQ(loaded.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveAll(loaded), blob);
    EXPECT_EQ(loaded.FindRegion(0)->pending, 0);
    EXPECT_EQ(loaded.FindRegion(0)->triggered, 0);
    // `loaded` was new and Load leaves the next id alone, so it stays 0 even though ids 0 and 1
    // now exist.
    EXPECT_EQ(loaded.NextRegionId(), 0) << "Load keeps the next region id";
    ASSERT_EQ(loaded.Rules()[0]->regions.size(), 2u);
    EXPECT_EQ(loaded.Rules()[0]->regions[1], loaded.FindRegion(1));

    // A clone carries pending and firstDetection, not triggered, and its rules point at its own
    // copies of the regions.
    auto clone = set.Clone();
    EXPECT_EQ(SaveAll(*clone), blob);
    EXPECT_EQ(clone->NextRegionId(), 2);
    const MotionRegion* c0 = clone->FindRegion(0);
    EXPECT_NE(c0, set.FindRegion(0));
    EXPECT_EQ(c0->pending, 1);
    EXPECT_EQ(c0->firstDetection, 1234);
    EXPECT_EQ(c0->triggered, 0);
    EXPECT_EQ(clone->Rules()[1]->regions[0], clone->FindRegion(1)) << "rules point at the copies";

    // A rule naming a region that is not there skips that id.
    Bytes odd = blob;
    // Offset 96 is the low byte of the OR rule's only region id, so the id becomes 77, which names
    // no region.
    odd[odd.size() - 4] = 77;  // the OR rule's region id
    ASSERT_EQ(loaded.Load(odd.data(), odd.size()), static_cast<int>(odd.size()));
    EXPECT_TRUE(loaded.Rules()[1]->regions.empty());
}

TEST_F(MotionTest, LoadRefusesDamagedBlobsAndChangesNothing) {
    CMotionRuleSet source;
    FillSample(source);
    const Bytes good = SaveAll(source);

    CMotionRuleSet target;
    target.AddRegion(7, 10, {{9, 9}});
    const Bytes before = SaveAll(target);

    // Every prefix, including the empty one, must be refused, and the set is compared against
    // `before` at the end.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes part = Prefix(good, cut);
        EXPECT_EQ(target.Load(part.data(), part.size()), 0) << "cut at " << cut;
    }
    struct Case {
        const char* what;
        Bytes blob;
    };
    // Each case overwrites one four-byte count at the offsets of the layout above with a value far
    // too large or negative.
    const Case cases[] = {
        {"huge region count", Patched(good, 0, 0x7FFFFFFF)},
        {"negative region count", Patched(good, 0, -1)},
        {"huge cell count", Patched(good, 16, 0x7FFFFFFF)},
        {"negative cell count", Patched(good, 16, -1)},
        {"huge rule count", Patched(good, 68, 0x40000000)},
        {"huge rule region count", Patched(good, 76, 0x7FFFFFF0)},
    };
    for (const Case& c : cases) EXPECT_EQ(target.Load(c.blob.data(), c.blob.size()), 0) << c.what;
    EXPECT_EQ(SaveAll(target), before);

    // Values no setup page makes are brought into range, not refused.
    const struct {
        const char* what;
        Bytes blob;
        int duration, column, row;
    } clamped[] = {
        {"duration 100", Patched(good, 4, 100), CMotionRuleSet::kMaxDuration, -1, -1},
        {"negative duration", Patched(good, 4, -3), 0, -1, -1},
        {"column 20", Patched(good, 20, 20), -1, 19, -1},
        {"row -1", Patched(good, 24, -1), -1, -1, 0},
    };
    for (const auto& c : clamped) {
        SCOPED_TRACE(c.what);
        CMotionRuleSet loaded;
        ASSERT_EQ(loaded.Load(c.blob.data(), c.blob.size()), static_cast<int>(c.blob.size()));
        const Bytes saved = SaveAll(loaded);
        int duration, column, row;
        std::memcpy(&duration, saved.data() + 4, 4);
        std::memcpy(&column, saved.data() + 20, 4);
        std::memcpy(&row, saved.data() + 24, 4);
        int goodDuration, goodColumn, goodRow;
        std::memcpy(&goodDuration, good.data() + 4, 4);
        std::memcpy(&goodColumn, good.data() + 20, 4);
        std::memcpy(&goodRow, good.data() + 24, 4);
        // Saving the loaded set shows the stored value: duration 100 becomes kMaxDuration,
        // negative 0, column 20 becomes 19, and row -1 becomes 0.
        EXPECT_EQ(duration, c.duration >= 0 ? c.duration : goodDuration);
        EXPECT_EQ(column, c.column >= 0 ? c.column : goodColumn);
        EXPECT_EQ(row, c.row >= 0 ? c.row : goodRow);
    }

    // Save needs room for the whole blob, and one byte short is refused with 0.
    Bytes small(good.size() - 1);
    EXPECT_EQ(source.Save(small.data(), small.size()), 0) << "a blob that does not fit is refused";
}

}  // namespace
