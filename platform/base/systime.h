#pragma once
// The 16-byte SYSTEMTIME record of the file and wire formats (local time), and the
// conversions between it, time_t and broken-down local time. The wall clock can be
// replaced in tests.
#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

namespace plat {

#pragma pack(push, 1)
struct SYSTEMTIME {
    uint16_t wYear;
    uint16_t wMonth;      // 1..12
    uint16_t wDayOfWeek;  // 0 = Sunday
    uint16_t wDay;        // 1..31
    uint16_t wHour;
    uint16_t wMinute;
    uint16_t wSecond;
    uint16_t wMilliseconds;
};
#pragma pack(pop)
static_assert(sizeof(SYSTEMTIME) == 16, "SYSTEMTIME is 16 bytes on disk and on the wire");

// Wall-clock time: seconds and milliseconds since 1970 (UTC).
struct WallTime {
    int64_t seconds = 0;
    int milliseconds = 0;
};

// Now, from the real clock or the test clock.
WallTime Now();
// Seconds since 1970, 64-bit.
int64_t TimeNow();

// Local time of `now` (or of TimeNow()) as SYSTEMTIME; TZ is honoured.
SYSTEMTIME GetLocalTime();
SYSTEMTIME LocalSystemTime(const WallTime& t);
SYSTEMTIME LocalSystemTime(int64_t seconds);

// SYSTEMTIME taken as local time back to seconds since 1970; -1 when the fields are not a
// valid date and time.
int64_t SystemTimeToTime(const SYSTEMTIME& st);

// Broken-down local time of `seconds` (localtime_r); false on failure.
bool LocalTm(int64_t seconds, std::tm& out);
// mktime over a local broken-down time (tm_isdst = -1 lets the zone decide); -1 on failure.
int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second);

// strftime of the local time of `seconds`.
std::string FormatLocalTime(const char* format, int64_t seconds);
// printf of the fields of `t`: `format` takes six integers (year, month, day, hour, minute,
// second), as "%d/%d/%d %02d:%02d:%02d" does.
std::string FormatSystemTime(const char* format, const SYSTEMTIME& t);

// Test seam: replaces the wall clock for the whole process; an empty function restores it.
void SetClockForTest(std::function<WallTime()> clock);

}  // namespace plat
