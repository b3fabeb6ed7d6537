// Tick arithmetic across the 32-bit wrap, and the test seam of the tick source.
#include "platform/base/tick.h"

namespace {

TEST(Tick, DifferencesAcrossTheWrap) {
    struct Case {
        plat::Tick later, earlier;
        int32_t diff;
        uint32_t since;
    };
    const Case cases[] = {
        {1000, 400, 600, 600},
        {400, 1000, -600, 0},
        {5, 0xFFFFFFFBu, 10, 10},            // just after the wrap
        {0xFFFFFFFBu, 5, -10, 0},            // the other way round
        {0, 0xFFFFFFFFu, 1, 1},
        {0x7FFFFFFFu, 0, 0x7FFFFFFF, 0x7FFFFFFFu},  // farthest distance still told right
        {150000, 0xFFFF0000u, 150000 + 0x10000, 150000 + 0x10000},
        {77, 77, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(plat::TickDiff(c.later, c.earlier), c.diff) << c.later << " - " << c.earlier;
        EXPECT_EQ(plat::TicksSince(c.later, c.earlier), c.since) << c.later << " - " << c.earlier;
    }
}

TEST(Tick, SourceCanBeReplacedAndRestored) {
    plat::SetTickSourceForTest([] { return plat::Tick{0xFFFFFFF0u}; });
    EXPECT_EQ(plat::TickCount(), 0xFFFFFFF0u);
    plat::SetTickSourceForTest({});
    plat::Tick a = plat::TickCount();
    plat::Tick b = plat::TickCount();
    EXPECT_GE(plat::TickDiff(b, a), 0);  // the real clock never runs backwards
}

}  // namespace
