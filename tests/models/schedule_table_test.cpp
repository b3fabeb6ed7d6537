/*
 * Tests the schedule table, which resolves a time to an on or off value. Dated entries,
 * day-of-month entries and recurring patterns are checked in list order before the 7 by 24 hour
 * table, and the first match gives the value. The tests also cover time windows, the daylight
 * saving change, saving and loading blobs, cloning, and refusing damaged input. Each test runs
 * under a fixed time zone that the fixture sets and restores. Times are built with local calendar
 * fields, so each expected value can be checked against a calendar.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "lib/models/schedule_table.h"
#include "tests/support/blob_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kova_test::Patched;
using kova_test::Prefix;
using kova_test::SaveAll;

// Months here count from 1 and the time is read in the fixture's zone, so T(2024, 9, 2) is Monday
// 2 September.
int64_t T(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
    return plat::MakeLocalTime(y, mo, d, h, mi, s);
}

// Central European time: summer time from the last Sunday of March (02:00 -> 03:00) to the
// last Sunday of October.
class ScheduleTest : public ::testing::Test {
protected:
    // The old TZ is saved so TearDown can restore it. tzset() must follow each change, or the
    // local-time conversions would keep the previous zone.
    void SetUp() override {
        const char* old = std::getenv("TZ");
        hadTz_ = old != nullptr;
        if (old) oldTz_ = old;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override {
        if (hadTz_) setenv("TZ", oldTz_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
        // Drops the clock that a test installed, so later tests read the real clock again.
        plat::SetClockForTest(nullptr);
    }

private:
    bool hadTz_ = false;
    std::string oldTz_;
};

std::unique_ptr<ScheduleEntry> Dated(int64_t start, int64_t end, int value) {
    auto e = std::make_unique<ScheduleEntry>();
    e->kind = ScheduleEntry::kDated;
    e->start = start;
    e->end = end;
    e->value = value;
    return e;
}

std::unique_ptr<ScheduleEntry> DayOfMonth(int64_t anyTimeThatDay, int value) {
    auto e = std::make_unique<ScheduleEntry>();
    e->kind = ScheduleEntry::kDayOfMonth;
    e->start = anyTimeThatDay;
    e->value = value;
    return e;
}

std::unique_ptr<ScheduleEntry> Recurring(const SchedulePattern& p, int value) {
    auto e = std::make_unique<ScheduleEntry>();
    e->kind = ScheduleEntry::kRecurring;
    e->value = value;
    e->pattern = std::make_unique<SchedulePattern>(p);
    return e;
}

struct When {
    int64_t time;
    int value;
    const char* note;
};

void ExpectValues(const CScheduleTable& table, const std::vector<When>& cases) {
    for (const When& w : cases)
        EXPECT_EQ(table.ValueAt(w.time), w.value) << w.note << " (" << plat::FormatLocalTime("%F %T %Z", w.time) << ")";
}

// A table that is off by its hours, so a matching rule with value 1 shows as 1.
std::unique_ptr<CScheduleTable> OffWithRule(const SchedulePattern& p) {
    auto table = std::make_unique<CScheduleTable>();
    // With all 168 hours off, a result of 1 can only come from the recurring entry.
    for (int d = 0; d < 7; ++d)
        for (int h = 0; h < 24; ++h) table->SetHour(d, h, 0);
    table->AddEntry(Recurring(p, 1));
    return table;
}

// Day index 1 is Monday, matching SetHour(1, 8, 0) and the 2 September cases; index 0 is Sunday.
TEST_F(ScheduleTest, HourTableAndEntriesInListOrder) {
    CScheduleTable fresh;
    // A table with no SetHour calls is on at every hour, even at 02:30 on 31 March 2024, a local
    // time the clock skips.
    ExpectValues(fresh, {{T(2004, 9, 6, 0, 0, 0), 1, "fresh"}, {T(2024, 3, 31, 2, 30), 1, "fresh, DST gap"}});

    CScheduleTable table;
    table.SetHour(1, 8, 0);  // Monday 08:00-08:59
    ExpectValues(table, {
        {T(2024, 9, 2, 7, 59, 59), 1, "Monday before"},
        {T(2024, 9, 2, 8, 0, 0), 0, "Monday 08:00:00"},
        {T(2024, 9, 2, 8, 59, 59), 0, "Monday 08:59:59"},
        {T(2024, 9, 2, 9, 0, 0), 1, "Monday 09:00:00"},
        {T(2024, 9, 3, 8, 30, 0), 1, "Tuesday"},
    });

    // 6 September 2004 is a Monday, so each case below also has an hour-table value. The expected
    // results show which entry wins.
    table.AddEntry(Dated(T(2004, 9, 6, 10), T(2004, 9, 6, 12), 0));
    // Only the day of the month of this time counts. Day 6 matches every month at every hour, so 6
    // October at 00:00 gives 1.
    table.AddEntry(DayOfMonth(T(2004, 8, 6, 17, 5), 1));
    // Monday 13:00 is off in the hour table. On the 6th the day-of-month entry still gives 1,
    // while on the 13th the hour table decides.
    table.SetHour(1, 13, 0);
    ExpectValues(table, {
        {T(2004, 9, 6, 11), 0, "dated period first"},
        {T(2004, 9, 6, 10), 0, "period start included"},
        {T(2004, 9, 6, 12), 0, "period end included"},
        {T(2004, 9, 6, 13), 1, "then the day of the month, over the hour table"},
        {T(2004, 10, 6, 0, 0, 0), 1, "day of the month, every month, whole day"},
        {T(2004, 9, 13, 13), 0, "hour table again"},
    });

    // A dated period includes its end second and ends there: 12:00:00 is inside, 12:00:01 is not.
    EXPECT_TRUE(table.IsInDatedEntry(T(2004, 9, 6, 12)));
    EXPECT_FALSE(table.IsInDatedEntry(T(2004, 9, 6, 12, 0, 1)));
    EXPECT_TRUE(table.HasDayOfMonthEntry(6));
    EXPECT_FALSE(table.HasDayOfMonthEntry(7));

    plat::SetClockForTest([] { return plat::WallTime{T(2004, 9, 6, 11), 0}; });
    // The fake clock says 11:00 on the 6th, inside the dated period, so the result is 0. With that
    // entry removed, the day-of-month entry gives 1.
    EXPECT_EQ(table.Process(0), 0) << "Process reads the clock";
    EXPECT_EQ(table.RemoveEntry(table.Entries()[0].get()), 1);
    EXPECT_EQ(table.Process(0), 1);
    // RemoveEntry returns 0 for a null pointer, which is not in the list.
    EXPECT_EQ(table.RemoveEntry(nullptr), 0);
    EXPECT_EQ(table.Stop(), 1);
    EXPECT_TRUE(table.Entries().empty());
    // After Stop the hour that was set to 0 reads 1 again, so Stop resets the hour table as well
    // as clearing the entries.
    EXPECT_EQ(table.GetHour(1, 8), 1);
}

TEST_F(ScheduleTest, DayTestsOfThePatterns) {
    SchedulePattern workdays;
    // A daily pattern with every 0 days acts as a workday rule, matching Monday to Friday and not
    // the weekend.
    workdays.type = SchedulePattern::kDaily;
    workdays.everyNDays = 0;
    ExpectValues(*OffWithRule(workdays), {
        {T(2024, 9, 2, 12), 1, "Monday"}, {T(2024, 9, 6, 12), 1, "Friday"},
        {T(2024, 9, 7, 12), 0, "Saturday"}, {T(2024, 9, 8, 12), 0, "Sunday"},
    });

    SchedulePattern none;
    none.type = SchedulePattern::kWeekly;
    SchedulePattern wednesday = none;
    // Weekday slots count from Sunday at index 0, so slot 3 is Wednesday. With no slot set, the
    // weekly pattern matches nothing.
    wednesday.weekdays[3] = 1;
    ExpectValues(*OffWithRule(none), {{T(2024, 9, 4, 12), 0, "weekly, no day"}});
    ExpectValues(*OffWithRule(wednesday), {{T(2024, 9, 4, 12), 1, "Wednesday"}, {T(2024, 9, 5, 12), 0, "Thursday"}});

    SchedulePattern firstMonday;
    firstMonday.type = SchedulePattern::kMonthly;
    firstMonday.windowStart = T(2004, 1, 1);
    firstMonday.dayOrWeekday = 1;
    // Week 0 covers days 1 to 7 of the month. Monday the 7th and Monday the 1st match; Monday the
    // 8th falls in week 1.
    firstMonday.weekOfMonth = 0;
    ExpectValues(*OffWithRule(firstMonday), {
        {T(2004, 6, 7, 12), 1, "Monday the 7th"}, {T(2004, 3, 8, 12), 0, "Monday the 8th"},
        {T(2004, 3, 1, 12), 1, "Monday the 1st"}, {T(2004, 6, 8, 12), 0, "Tuesday the 8th"},
    });

    SchedulePattern everyOtherMonth;
    everyOtherMonth.type = SchedulePattern::kMonthly;
    everyOtherMonth.windowStart = T(2024, 1, 20, 16);
    everyOtherMonth.dayOrWeekday = 15;
    // Months are counted from the month of windowStart in both directions. March and November 2023
    // are two months from January and match; February and December 2023 are one month away and do
    // not.
    everyOtherMonth.everyNMonths = 2;
    ExpectValues(*OffWithRule(everyOtherMonth), {
        {T(2024, 3, 15, 12), 1, "two months on"}, {T(2024, 2, 15, 12), 0, "one month on"},
        {T(2024, 3, 16, 12), 0, "other day"}, {T(2023, 11, 15, 12), 1, "two months before the start"},
        {T(2023, 12, 15, 12), 0, "one month before the start"},
    });
    SchedulePattern neverMonth = everyOtherMonth;
    // An interval of 0 months matches no month, even the 15th of the start month.
    neverMonth.everyNMonths = 0;
    ExpectValues(*OffWithRule(neverMonth), {{T(2024, 1, 15, 12), 0, "every 0 months"}});

    SchedulePattern christmas;
    christmas.type = SchedulePattern::kYearly;
    // Pattern months count from 0, unlike T: month 11 is December, so 25 November does not match.
    christmas.month = 11;
    christmas.dayOrWeekday = 25;
    ExpectValues(*OffWithRule(christmas), {{T(2031, 12, 25, 12), 1, "25 December"}, {T(2031, 11, 25, 12), 0, "25 November"}});
    SchedulePattern lastWeekdayOfMay;  // a Monday in the fifth week of May
    lastWeekdayOfMay.type = SchedulePattern::kYearly;
    lastWeekdayOfMay.month = 4;
    lastWeekdayOfMay.dayOrWeekday = 1;
    // Week 4 is days 29 to 31. In May 2021 the 31st is a Monday and matches; 29 May 2024 is a
    // Wednesday and does not.
    lastWeekdayOfMay.weekOfMonth = 4;
    ExpectValues(*OffWithRule(lastWeekdayOfMay), {{T(2024, 5, 29, 12), 0, "Wednesday"}, {T(2021, 5, 31, 12), 1, "Monday 31st"}});
}

TEST_F(ScheduleTest, TimeWindow) {
    SchedulePattern office;
    office.type = SchedulePattern::kDaily;
    office.everyNDays = 1;
    office.allDay = 0;
    // Only the time of day of the window bounds counts, not their date, and both bounds are
    // included. On 31 March, when summer time starts, 09:00 still matches.
    office.windowStart = T(2024, 1, 1, 8, 0, 0);
    office.windowEnd = T(2024, 1, 1, 17, 0, 0);
    ExpectValues(*OffWithRule(office), {
        {T(2024, 5, 5, 7, 59, 59), 0, "before"}, {T(2024, 5, 5, 8, 0, 0), 1, "start included"},
        {T(2024, 5, 5, 17, 0, 0), 1, "end included"}, {T(2024, 5, 5, 17, 0, 1), 0, "after"},
        {T(2024, 3, 31, 9, 0, 0), 1, "on the day summer time starts"},
    });
    SchedulePattern night = office;
    night.windowStart = T(2024, 1, 1, 22);
    night.windowEnd = T(2024, 1, 2, 2);
    // Both an hour before midnight and an hour after it give 0, so a window whose end falls on the
    // next day matches at neither time.
    ExpectValues(*OffWithRule(night), {{T(2024, 5, 5, 23), 0, "a window over midnight"}, {T(2024, 5, 5, 1), 0, "..."}});
}

// From Friday 29 March the rule matches every second calendar day, both forward and back. 29 March
// to 27 October is 212 days, an even count, so 27 October matches. 31 March has only 23 hours, and
// counting elapsed seconds in whole days would put later dates off by one.
TEST_F(ScheduleTest, EveryTwoDaysCountsCalendarDays) {
    // Made on a Friday afternoon, the day before summer time starts.
    SchedulePattern p;
    p.type = SchedulePattern::kDaily;
    p.everyNDays = 2;
    p.allDay = 1;
    p.windowStart = T(2024, 3, 29, 15, 30);
    const auto table = OffWithRule(p);
    struct Day {
        int month, day, on;
    };
    // Each row gives a month, a day and the expected value for that whole day.
    const Day days[] = {{3, 25, 1}, {3, 26, 0}, {3, 27, 1}, {3, 28, 0}, {3, 29, 1}, {3, 30, 0},
                        {3, 31, 1}, {4, 1, 0},  {4, 2, 1},  {10, 27, 1}, {10, 28, 0}};
    for (const Day& d : days) {
        SCOPED_TRACE(::testing::Message() << d.month << "-" << d.day);
        // The whole day, before and after the rule's time of creation and across the change.
        for (int64_t t : {T(2024, d.month, d.day, 0, 0, 0), T(2024, d.month, d.day, 1, 59, 59),
                          T(2024, d.month, d.day, 3, 0, 0), T(2024, d.month, d.day, 12),
                          T(2024, d.month, d.day, 23, 59, 59)})
            EXPECT_EQ(table->ValueAt(t), d.on) << plat::FormatLocalTime("%F %T %Z", t);
    }
}

void FillSample(CScheduleTable& table) {
    table.SetHour(0, 0, 0);
    // A value of 5 is kept as given, and the reload test reads it back.
    table.SetHour(6, 23, 5);
    table.AddEntry(Dated(T(2004, 9, 6, 10, 11, 12), T(2004, 9, 6, 12, 13, 14), 0));
    table.AddEntry(DayOfMonth(T(2004, 9, 6, 1, 2, 3), 1));
    SchedulePattern daily;
    // The type is left at its default, while the saved blob still includes this pattern.
    daily.everyNDays = 3;
    daily.allDay = 0;
    daily.windowStart = T(2024, 7, 1, 8, 30, 59);
    daily.windowEnd = T(2024, 7, 1, 9, 0, 1);
    table.AddEntry(Recurring(daily, 0));
    SchedulePattern weekly;
    weekly.type = SchedulePattern::kWeekly;
    weekly.weekdays[0] = weekly.weekdays[6] = 1;
    table.AddEntry(Recurring(weekly, 1));
    SchedulePattern monthly;
    monthly.type = SchedulePattern::kMonthly;
    monthly.dayOrWeekday = 2;
    monthly.everyNMonths = 3;
    monthly.weekOfMonth = 1;
    table.AddEntry(Recurring(monthly, 0));
    SchedulePattern yearly;
    yearly.type = SchedulePattern::kYearly;
    yearly.dayOrWeekday = 31;
    yearly.month = 11;
    table.AddEntry(Recurring(yearly, 1));
}

TEST_F(ScheduleTest, SaveLoadAndCloneReproduceEveryEntry) {
    CScheduleTable table;
    FillSample(table);
    const Bytes blob = SaveAll(table);
    // hours, count, 6 entries of 2 + 12 ints, patterns of 1 + 13 ints plus 1, 7, 3, 3
    EXPECT_EQ(blob.size(), 4u * (168 + 1 + 6 * 14 + 4 * 14 + 1 + 7 + 3 + 3));

    CScheduleTable loaded;
    // Load returns the number of bytes it used, which must be the whole blob.
    ASSERT_EQ(loaded.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    EXPECT_EQ(SaveAll(loaded), blob);
    ASSERT_EQ(loaded.Entries().size(), 6u);
    EXPECT_EQ(loaded.Entries()[0]->start, T(2004, 9, 6, 10, 11, 12));
    EXPECT_EQ(loaded.Entries()[0]->end, T(2004, 9, 6, 12, 13, 14));
    EXPECT_EQ(loaded.Entries()[2]->pattern->windowStart, T(2024, 7, 1, 8, 30, 59));
    EXPECT_EQ(loaded.Entries()[5]->patternType, SchedulePattern::kYearly);
    EXPECT_EQ(loaded.GetHour(6, 23), 5);

    ASSERT_EQ(loaded.Load(blob.data(), blob.size()), static_cast<int>(blob.size()));
    // Unlike CUserList::Load, loading again adds 6 more entries to the 6 already there.
    EXPECT_EQ(loaded.Entries().size(), 12u) << "Load appends; Stop empties first";

    auto clone = table.Clone();
    EXPECT_EQ(SaveAll(*clone), blob);
    // Changing the clone's pattern must leave the source at 3, so Clone copies each pattern rather
    // than sharing it.
    clone->Entries()[2]->pattern->everyNDays = 9;
    EXPECT_EQ(table.Entries()[2]->pattern->everyNDays, 3) << "a deep copy";
}

TEST_F(ScheduleTest, LoadRefusesDamagedBlobsAndChangesNothing) {
    CScheduleTable source;
    FillSample(source);
    const Bytes good = SaveAll(source);

    CScheduleTable target;
    target.SetHour(2, 2, 0);
    target.AddEntry(Dated(T(2020, 1, 1), T(2020, 1, 2), 0));
    const Bytes before = SaveAll(target);

    // Every prefix shorter than the full blob must give 0.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const Bytes part = Prefix(good, cut);
        EXPECT_EQ(target.Load(part.data(), part.size()), 0) << "cut at " << cut;
    }

    // The hour table takes 168 ints, so the entry count sits at byte 672 and the first entry
    // starts at 676.
    const size_t countAt = 168 * 4;
    const size_t first = countAt + 4;            // kind of the first entry
    // Each entry is 14 ints, or 56 bytes, so the third entry starts at 788. Its pattern follows
    // that entry's 56 bytes.
    const size_t third = first + 2 * 14 * 4;     // the daily rule
    struct Case {
        const char* what;
        Bytes blob;
    };
    const Case cases[] = {
        {"huge entry count", Patched(good, countAt, 0x7FFFFFFF)},
        {"negative entry count", Patched(good, countAt, -2)},
        {"unknown kind", Patched(good, first, 3)},
        {"month 13", Patched(good, first + 12, 13)},
        {"day 0", Patched(good, first + 16, 0)},
        {"hour 24", Patched(good, first + 20, 24)},
        {"unknown pattern type", Patched(good, third + 56, 7)},
        {"pattern type 2", Patched(good, third + 56, 2)},
        {"negative every N days", Patched(good, third + 56 + 4 + 52, -1)},
    };
    for (const Case& c : cases) EXPECT_EQ(target.Load(c.blob.data(), c.blob.size()), 0) << c.what;
    // After all the refused loads the target saves exactly as before, so a refused Load leaves
    // both the hours and the entries unchanged.
    EXPECT_EQ(SaveAll(target), before);
}

}  // namespace
