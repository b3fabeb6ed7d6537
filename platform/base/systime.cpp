#include "platform/base/systime.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>

namespace plat {
namespace {
std::mutex g_clockLock;
std::function<WallTime()>* g_clock = nullptr;  // guarded by g_clockLock
std::atomic<bool> g_hasClock{false};
}  // namespace

WallTime Now() {
    if (g_hasClock.load(std::memory_order_acquire)) {
        std::lock_guard<std::mutex> lock(g_clockLock);
        if (g_clock) return (*g_clock)();
    }
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return WallTime{static_cast<int64_t>(ts.tv_sec), static_cast<int>(ts.tv_nsec / 1000000)};
}

int64_t TimeNow() { return Now().seconds; }

bool LocalTm(int64_t seconds, std::tm& out) {
    time_t t = static_cast<time_t>(seconds);
    return localtime_r(&t, &out) != nullptr;
}

SYSTEMTIME LocalSystemTime(const WallTime& t) {
    SYSTEMTIME st{};
    std::tm tm{};
    if (!LocalTm(t.seconds, tm)) return st;
    st.wYear = static_cast<uint16_t>(tm.tm_year + 1900);
    st.wMonth = static_cast<uint16_t>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    st.wDay = static_cast<uint16_t>(tm.tm_mday);
    st.wHour = static_cast<uint16_t>(tm.tm_hour);
    st.wMinute = static_cast<uint16_t>(tm.tm_min);
    st.wSecond = static_cast<uint16_t>(tm.tm_sec);
    st.wMilliseconds = static_cast<uint16_t>(t.milliseconds);
    return st;
}

SYSTEMTIME LocalSystemTime(int64_t seconds) { return LocalSystemTime(WallTime{seconds, 0}); }

SYSTEMTIME GetLocalTime() { return LocalSystemTime(Now()); }

int64_t MakeLocalTime(int year, int month, int day, int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    time_t t = mktime(&tm);
    if (t == static_cast<time_t>(-1) && !(year == 1969 && month == 12 && day == 31)) return -1;
    return static_cast<int64_t>(t);
}

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysSince1970(int year, int month, int day) {
    const int64_t y = year - (month <= 2 ? 1 : 0);
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yearOfEra = y - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// mktime asks whether the zone file changed on every call: a viewer turning the times of
// many frames into seconds would spend most of its time there. A local hour whose offset
// stays the same throughout is worked out once and kept, per thread (no lock), until the
// wall clock's hour turns or TZ changes; an hour in which the offset changes is always left
// to mktime.
struct LocalHour {
    int64_t key = INT64_MIN;  // local hours since 1970 as the fields count them
    int64_t start = 0;        // seconds since 1970 at its start
    bool uniform = false;     // one offset the whole hour
    int64_t madeInHour = -1;  // the wall clock's hour when it was worked out
};

struct LocalHours {
    static constexpr int kHours = 16;
    LocalHour hours[kHours];
    bool tzSet = false;
    std::string tz;  // what they were worked out under
};

// The start of the local hour, when one offset holds for all of it.
bool UniformHourStart(int year, int month, int day, int hour, int64_t* start) {
    thread_local LocalHours cache;
    const char* tz = std::getenv("TZ");
    if ((tz != nullptr) != cache.tzSet || (tz && cache.tz != tz)) {
        cache = LocalHours{};
        cache.tzSet = tz != nullptr;
        cache.tz = tz ? tz : "";
    }
    const int64_t key = DaysSince1970(year, month, day) * 24 + hour;
    const int64_t wallHour = static_cast<int64_t>(time(nullptr)) / 3600;
    LocalHour& h = cache.hours[static_cast<uint64_t>(key) % LocalHours::kHours];
    if (h.key != key || h.madeInHour != wallHour) {
        const int64_t first = MakeLocalTime(year, month, day, hour, 0, 0);
        const int64_t last = MakeLocalTime(year, month, day, hour, 59, 59);
        h = LocalHour{key, first, first != -1 && last - first == 3599, wallHour};
    }
    *start = h.start;
    return h.uniform;
}

}  // namespace

int64_t SystemTimeToTime(const SYSTEMTIME& st) {
    // mktime would roll 31 April over to 1 May; a day the month does not have is invalid.
    static const uint16_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > kDays[st.wMonth - 1] ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 60)
        return -1;
    const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    if (st.wMonth == 2 && st.wDay == 29 && !leap) return -1;
    int64_t hourStart = 0;
    if (UniformHourStart(st.wYear, st.wMonth, st.wDay, st.wHour, &hourStart))
        return hourStart + st.wMinute * 60 + st.wSecond;
    return MakeLocalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::string FormatLocalTime(const char* format, int64_t seconds) {
    std::tm tm{};
    if (!LocalTm(seconds, tm)) return std::string();
    char buf[256];
    size_t n = strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

std::string FormatSystemTime(const char* format, const SYSTEMTIME& t) {
    char text[64];
    std::snprintf(text, sizeof text, format, t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return text;
}

void SetClockForTest(std::function<WallTime()> clock) {
    std::lock_guard<std::mutex> lock(g_clockLock);
    delete g_clock;
    g_clock = clock ? new std::function<WallTime()>(std::move(clock)) : nullptr;
    g_hasClock.store(g_clock != nullptr, std::memory_order_release);
}

}  // namespace plat
