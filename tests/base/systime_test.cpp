// SYSTEMTIME conversions: dates that do not exist are refused instead of rolled over; local
// fields turn back into the seconds they came from on both sides of a daylight saving change,
// under whichever zone TZ names at the time.
#include "platform/base/systime.h"

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

plat::SYSTEMTIME Make(int y, int mo, int d, int h = 12, int mi = 0, int s = 0) {
    plat::SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(y);
    st.wMonth = static_cast<uint16_t>(mo);
    st.wDay = static_cast<uint16_t>(d);
    st.wHour = static_cast<uint16_t>(h);
    st.wMinute = static_cast<uint16_t>(mi);
    st.wSecond = static_cast<uint16_t>(s);
    return st;
}

TEST(SystemTime, InvalidDatesAreRefused) {
    struct {
        plat::SYSTEMTIME st;
        bool valid;
    } cases[] = {
        {Make(2004, 9, 6, 9, 5, 3), true}, {Make(2004, 2, 29), true},  {Make(2003, 2, 29), false},
        {Make(2000, 2, 29), true},         {Make(1900 + 200, 2, 29), false},
        {Make(2004, 4, 31), false},        {Make(2004, 12, 31), true}, {Make(2004, 13, 1), false},
        {Make(2004, 1, 0), false},         {Make(2004, 1, 1, 24), false},
    };
    for (const auto& c : cases) {
        int64_t t = plat::SystemTimeToTime(c.st);
        EXPECT_EQ(t != -1, c.valid) << c.st.wYear << "-" << c.st.wMonth << "-" << c.st.wDay;
        if (t != -1) {
            plat::SYSTEMTIME back = plat::LocalSystemTime(t);
            EXPECT_EQ(+back.wDay, +c.st.wDay);  // unary +: no reference into the packed record
            EXPECT_EQ(+back.wMonth, +c.st.wMonth);
        }
    }
}

TEST(SystemTime, TestClockDrivesNowAndLocalTime) {
    const int64_t at = plat::MakeLocalTime(2004, 9, 6, 9, 5, 3);
    plat::SetClockForTest([at] { return plat::WallTime{at, 250}; });
    plat::SYSTEMTIME st = plat::GetLocalTime();
    plat::SetClockForTest({});
    EXPECT_EQ(+st.wYear, 2004);
    EXPECT_EQ(+st.wMonth, 9);
    EXPECT_EQ(+st.wDay, 6);
    EXPECT_EQ(+st.wDayOfWeek, 1);  // a Monday
    EXPECT_EQ(+st.wHour, 9);
    EXPECT_EQ(+st.wSecond, 3);
    EXPECT_EQ(+st.wMilliseconds, 250);
    EXPECT_EQ(plat::FormatLocalTime("%m-%d-%Y %H:%M:%S", at), "09-06-2004 09:05:03");
}

// Sets TZ for one test and puts back what was there.
class ZoneForTest {
public:
    explicit ZoneForTest(const char* zone) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        Set(zone);
    }
    ~ZoneForTest() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    void Set(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    std::optional<std::string> old_;
};

bool SameFields(const plat::SYSTEMTIME& a, const plat::SYSTEMTIME& b) {
    return a.wYear == b.wYear && a.wMonth == b.wMonth && a.wDay == b.wDay && a.wHour == b.wHour &&
           a.wMinute == b.wMinute && a.wSecond == b.wSecond;
}

TEST(SystemTime, LocalFieldsTurnBackIntoTheirSecondsAcrossDaylightSavingChanges) {
    ZoneForTest zone("Europe/Berlin");
    struct Stretch {
        const char* what;
        int64_t fromUtc;  // a day before the change; the stretch is two days
    } stretches[] = {
        {"spring forward at 2021-03-28 01:00 UTC", 1616806800},
        {"fall back at 2021-10-31 01:00 UTC", 1635555600},
    };
    for (const Stretch& s : stretches) {
        SCOPED_TRACE(s.what);
        // An odd step lands on every minute and many seconds of the hours over the stretch.
        for (int64_t t = s.fromUtc; t < s.fromUtc + 2 * 86400; t += 7 * 60 + 13) {
            const plat::SYSTEMTIME fields = plat::LocalSystemTime(t);
            const int64_t back = plat::SystemTimeToTime(fields);
            // 02:00 to 02:59 on the day the clocks go back shows twice: either second will do.
            const bool twice = fields.wMonth == 10 && fields.wDay == 31 && fields.wHour == 2;
            if (twice)
                ASSERT_TRUE(back == t || back == t - 3600 || back == t + 3600) << t << " gave " << back;
            else
                ASSERT_EQ(back, t);
            ASSERT_TRUE(SameFields(plat::LocalSystemTime(back), fields)) << t;
            // Hours far apart in turn, as a viewer asks for a file's first and last frames.
            ASSERT_EQ(plat::SystemTimeToTime(plat::LocalSystemTime(s.fromUtc)), s.fromUtc);
        }
    }
}

TEST(SystemTime, TheSameFieldsFollowTzWhenItChanges) {
    ZoneForTest zone("Europe/Berlin");
    const plat::SYSTEMTIME noon = Make(2021, 7, 1, 12, 30, 15);
    const int64_t utcNoon = 1625142615;  // 2021-07-01 12:30:15 UTC
    EXPECT_EQ(plat::SystemTimeToTime(noon), utcNoon - 2 * 3600);
    zone.Set("UTC");
    EXPECT_EQ(plat::SystemTimeToTime(noon), utcNoon);
    zone.Set("America/New_York");
    EXPECT_EQ(plat::SystemTimeToTime(noon), utcNoon + 4 * 3600);
}

}  // namespace
