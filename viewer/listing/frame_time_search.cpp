/*
 * Finds frames by time of day through FrameTimes, which ReaderFrameTimes implements by reading
 * frame headers. SearchFrameTimes bisects for a start near the from time in at most SearchSteps
 * probes. It then scans forward, listing in-range frames a minute or more from the last listed
 * one. FindFrameAtOrAfter scans linearly instead and compares day numbers as well as seconds.
 */
#include "viewer/listing/frame_time_search.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd10_reader.h"

namespace {

constexpr int kListGapSeconds = 60;

// Seconds since midnight: 23:59:59 gives 86399.
int SecondsOfDay(const plat::SYSTEMTIME& t) { return t.wHour * 3600 + t.wMinute * 60 + t.wSecond; }

// Whole seconds between two frames; days count too, should a file ever hold two.
int64_t SecondsBetween(const plat::SYSTEMTIME& a, const plat::SYSTEMTIME& b) {
    const int64_t days = dayfile::CivilDayNumber(a.wYear, a.wMonth, a.wDay) -
                         dayfile::CivilDayNumber(b.wYear, b.wMonth, b.wDay);
    // Example: a at 00:00:10, the day after b at 23:59:50, gives 86400 + 10 - 86390 = 20.
    return days * 86400 + SecondsOfDay(a) - SecondsOfDay(b);
}

std::string TimeText(const plat::SYSTEMTIME& t) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.wHour % 100, t.wMinute % 100, t.wSecond % 100);
    return text;
}

}  // namespace

int ReaderFrameTimes::Count() { return reader_.GetFrameCount(); }

bool ReaderFrameTimes::Time(int frame, plat::SYSTEMTIME* time) {
    FrameInfo info{};
    if (!reader_.ReadFrame(frame, &info, nullptr)) return false;
    *time = info.time;
    return true;
}

int SearchSteps(int frames) {
    if (frames <= 4) return 1;
    int r = 2;
    while ((int64_t{1} << (r + 1)) < frames) ++r;
    return r;
}

std::vector<FrameTimeItem> SearchFrameTimes(FrameTimes& times, int fromSeconds, int toSeconds,
                                            const std::function<void(int step, int steps)>& progress) {
    std::vector<FrameTimeItem> items;
    const int n = times.Count();
    const int steps = SearchSteps(n);
    plat::SYSTEMTIME t{};
    // The first frame at the from time, by bisection.
    int lo = 0, hi = n;
    // lo only moves to a probed frame not after from, so the scan below starts at or before the
    // range's first frame; an unreadable probe ends the bisection early.
    for (int i = 0; i < steps && lo < hi; ++i) {
        const int mid = lo + (hi - lo) / 2;
        if (!times.Time(mid, &t)) break;
        if (progress) progress(i, steps);
        if (fromSeconds < SecondsOfDay(t))
            hi = mid;
        else
            lo = mid;
    }
    plat::SYSTEMTIME last{};
    for (int f = std::min(lo, hi); f < n; ++f) {
        if (!times.Time(f, &t)) continue;
        const int s = SecondsOfDay(t);
        if (toSeconds < s) break;
        if (fromSeconds > s) continue;
        // The absolute gap lets frames out of time order start entries too; last is read only once
        // items is non-empty.
        if (items.empty() || std::llabs(SecondsBetween(t, last)) >= kListGapSeconds) {
            items.push_back({f, TimeText(t)});
            last = t;
        }
    }
    // This last call resets the bar to its start.
    if (progress) progress(0, steps);
    return items;
}

int FindFrameAtOrAfter(FrameTimes& times, int secondsOfDay, int first) {
    const int n = times.Count();
    if (first >= n) return n;
    // The day of the recording, from its middle frame, else from its first.
    plat::SYSTEMTIME day{};
    // Without a readable middle or first header there is no day to compare against, so nothing is
    // found.
    if (!times.Time(n / 2, &day) && !times.Time(0, &day)) return n;
    const int64_t target = dayfile::CivilDayNumber(day.wYear, day.wMonth, day.wDay) * 86400 + secondsOfDay;
    plat::SYSTEMTIME t{};
    // A negative first is clamped to 0.
    for (int i = std::max(first, 0); i < n; ++i) {
        if (!times.Time(i, &t)) continue;
        if (dayfile::CivilDayNumber(t.wYear, t.wMonth, t.wDay) * 86400 + SecondsOfDay(t) >= target) return i;
    }
    return n;
}
