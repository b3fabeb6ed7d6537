// SYSTEMTIME conversions: dates that do not exist are refused instead of rolled over.
#include "platform/base/systime.h"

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

}  // namespace
