#include "platform/base/systime.h"

#include <atomic>
#include <mutex>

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

int64_t SystemTimeToTime(const SYSTEMTIME& st) {
    // mktime would roll 31 April over to 1 May; a day the month does not have is invalid.
    static const uint16_t kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (st.wMonth < 1 || st.wMonth > 12 || st.wDay < 1 || st.wDay > kDays[st.wMonth - 1] ||
        st.wHour > 23 || st.wMinute > 59 || st.wSecond > 60)
        return -1;
    const bool leap = (st.wYear % 4 == 0 && st.wYear % 100 != 0) || st.wYear % 400 == 0;
    if (st.wMonth == 2 && st.wDay == 29 && !leap) return -1;
    return MakeLocalTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
}

std::string FormatLocalTime(const char* format, int64_t seconds) {
    std::tm tm{};
    if (!LocalTm(seconds, tm)) return std::string();
    char buf[256];
    size_t n = strftime(buf, sizeof buf, format, &tm);
    return std::string(buf, n);
}

void SetClockForTest(std::function<WallTime()> clock) {
    std::lock_guard<std::mutex> lock(g_clockLock);
    delete g_clock;
    g_clock = clock ? new std::function<WallTime()>(std::move(clock)) : nullptr;
    g_hasClock.store(g_clock != nullptr, std::memory_order_release);
}

}  // namespace plat
