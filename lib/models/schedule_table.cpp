/*
 * Maps a moment to an int value. The entries are tried in list order and the first that applies
 * gives the value; otherwise the hour table gives it, indexed by local weekday and hour. An entry
 * is a dated range, a day of the month taken from its start, or a recurring pattern whose day test
 * and time-of-day window come from local time. Load and Save use a blob of ints: the hour table,
 * then each entry with its times as six local-time fields and, for a recurring entry, its pattern
 * type and fields.
 */
#include "lib/models/schedule_table.h"

#include <algorithm>
#include <ctime>

#include "platform/base/systime.h"
#include "lib/persistence/blob.h"

namespace {

struct LocalFields {
    // These defaults are used when local time cannot be had: 1 January 1970, a Thursday (tm_wday
    // 4), at midnight.
    int year = 1970, month = 0, day = 1, weekday = 4, secondOfDay = 0;
};

LocalFields Fields(int64_t t) {
    LocalFields f;
    std::tm tm{};
    if (!plat::LocalTm(t, tm)) return f;
    f.year = tm.tm_year + 1900;
    f.month = tm.tm_mon;
    f.day = tm.tm_mday;
    f.weekday = tm.tm_wday;
    f.secondOfDay = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
    return f;
}

// Days since 1970-01-01 of a calendar date (month 0-11), so "every N days" counts dates
// and not 86,400-second steps that a daylight saving change would shift.
int64_t DayNumber(int year, int month, int day) {
    int64_t y = year;
    const int m = month + 1;
    // January and February count as the last months of the previous year, so a leap day falls at
    // the end of the counted year.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: year 1970, month 0, day 1. Then y becomes 1969, era 4, yoe 369, doy 306 and doe
    // 135,080, and 4 x 146,097 + 135,080 - 719,468 = 0.
    return era * 146097 + doe - 719468;
}

// Before the anchor the count is negative and still a multiple every N steps, so the
// period holds on both sides of it.
bool IsMultiple(int64_t count, int n) { return count % n == 0; }

bool DayOfMonthTest(const SchedulePattern& p, const LocalFields& now) {
    if (p.weekOfMonth == -1) return now.day == p.dayOrWeekday;
    // Week n covers days 7n+1 to 7n+7. Example: weekOfMonth 2 with weekday 2 (Tuesday) matches a
    // Tuesday from the 15th to the 21st.
    return now.weekday == p.dayOrWeekday && (now.day - 1) / 7 == p.weekOfMonth;
}

// A time as six ints: year, month 1-12, day 1-31, hour, minute, second (local time).
void WriteTime(BlobWriter& out, int64_t t) {
    std::tm tm{};
    // Months are written as 1-12, not as tm's 0-11.
    if (!plat::LocalTm(t, tm)) tm = std::tm{};
    out.WriteInt(tm.tm_year + 1900);
    out.WriteInt(tm.tm_mon + 1);
    out.WriteInt(tm.tm_mday);
    out.WriteInt(tm.tm_hour);
    out.WriteInt(tm.tm_min);
    out.WriteInt(tm.tm_sec);
}

bool ReadTime(BlobReader& in, int64_t& t) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // Each field is bounded on its own, so day 31 is accepted for any month.
    if (!in.ReadIntInRange(year, 1900, 9999) || !in.ReadIntInRange(month, 1, 12) ||
        !in.ReadIntInRange(day, 1, 31) || !in.ReadIntInRange(hour, 0, 23) ||
        !in.ReadIntInRange(minute, 0, 59) || !in.ReadIntInRange(second, 0, 59))
        return false;
    t = plat::MakeLocalTime(year, month, day, hour, minute, second);
    return true;
}

// Reads in the same order that WritePattern writes. An unknown type marks the reader failed, so
// the whole Load stops.
bool ReadPattern(BlobReader& in, int type, SchedulePattern& p) {
    p.type = type;
    if (!in.ReadInt(p.allDay) || !ReadTime(in, p.windowStart) || !ReadTime(in, p.windowEnd)) return false;
    switch (type) {
    case SchedulePattern::kDaily:
        // Zero is allowed here; in Matches it selects weekdays.
        return in.ReadIntInRange(p.everyNDays, 0, INT32_MAX);
    case SchedulePattern::kWeekly:
        // One int for each element of weekdays, which Matches indexes by tm_wday.
        for (int& d : p.weekdays)
            if (!in.ReadInt(d)) return false;
        return true;
    case SchedulePattern::kMonthly:
        return in.ReadInt(p.dayOrWeekday) && in.ReadIntInRange(p.everyNMonths, 0, INT32_MAX) &&
               in.ReadInt(p.weekOfMonth);
    case SchedulePattern::kYearly:
        return in.ReadInt(p.dayOrWeekday) && in.ReadInt(p.month) && in.ReadInt(p.weekOfMonth);
    default:
        in.Fail();
        return false;
    }
}

void WritePattern(BlobWriter& out, const SchedulePattern& p) {
    out.WriteInt(p.allDay);
    WriteTime(out, p.windowStart);
    WriteTime(out, p.windowEnd);
    switch (p.type) {
    case SchedulePattern::kDaily:
        out.WriteInt(p.everyNDays);
        break;
    case SchedulePattern::kWeekly:
        for (int d : p.weekdays) out.WriteInt(d);
        break;
    case SchedulePattern::kMonthly:
        out.WriteInt(p.dayOrWeekday);
        out.WriteInt(p.everyNMonths);
        out.WriteInt(p.weekOfMonth);
        break;
    case SchedulePattern::kYearly:
        out.WriteInt(p.dayOrWeekday);
        out.WriteInt(p.month);
        out.WriteInt(p.weekOfMonth);
        break;
    default:
        out.Fail();  // nothing could read it back
    }
}

}  // namespace

bool SchedulePattern::Matches(int64_t nowTime) const {
    const LocalFields now = Fields(nowTime);
    const LocalFields start = Fields(windowStart);
    bool day = false;
    switch (type) {
    case kDaily:
        // Calendar dates are counted from windowStart's date. With everyNDays 3, dates 3, 6 or -3
        // days from the start all match, since -3 % 3 is 0.
        if (everyNDays > 0) {
            const int64_t days = DayNumber(now.year, now.month, now.day) -
                                 DayNumber(start.year, start.month, start.day);
            day = IsMultiple(days, everyNDays);
        } else {
            // Zero means Monday to Friday (tm_wday 1 to 5).
            day = now.weekday >= 1 && now.weekday <= 5;
        }
        break;
    case kWeekly:
        day = weekdays[now.weekday] == 1;
        break;
    case kMonthly:
        if (everyNMonths > 0) {
            // Example: the start in March of one year (month 2) and now in June of the next (month
            // 5) give 12 + 5 - 2 = 15 months, a match for everyNMonths 3 or 5. With everyNMonths 0
            // the pattern never matches.
            const int64_t months = (static_cast<int64_t>(now.year) - start.year) * 12 + now.month - start.month;
            day = IsMultiple(months, everyNMonths) && DayOfMonthTest(*this, now);
        }
        break;
    case kYearly:
        // month is compared with tm's 0-11 month.
        day = now.month == month && DayOfMonthTest(*this, now);
        break;
    default:
        break;
    }
    if (!day) return false;
    if (allDay) return true;
    const int from = start.secondOfDay;
    const int to = Fields(windowEnd).secondOfDay;
    // Only the time of day of windowStart and windowEnd counts, with both ends inclusive. A window
    // whose end time is earlier than its start time never matches.
    return from <= now.secondOfDay && now.secondOfDay <= to;
}

bool ScheduleEntry::AppliesAt(int64_t now) const {
    switch (kind) {
    case kDated:
        // Both ends are inclusive.
        return start <= now && now <= end;
    case kDayOfMonth:
        // Only the day number counts, so the entry applies on that day of every month.
        return Fields(now).day == Fields(start).day;
    case kRecurring:
        return pattern && pattern->Matches(now);
    default:
        return false;
    }
}

std::unique_ptr<ScheduleEntry> ScheduleEntry::Clone() const {
    auto copy = std::make_unique<ScheduleEntry>();
    copy->kind = kind;
    copy->value = value;
    copy->start = start;
    copy->end = end;
    copy->patternType = patternType;
    // The pattern is copied deeply, so the two entries never share it.
    if (pattern) copy->pattern = std::make_unique<SchedulePattern>(*pattern);
    return copy;
}

// A new table yields 1 for every hour.
CScheduleTable::CScheduleTable() { std::fill(std::begin(hours_), std::end(hours_), 1); }

CScheduleTable::~CScheduleTable() = default;

int CScheduleTable::Load(const uint8_t* data, size_t size) {
    BlobReader in(data, size);
    // Everything is parsed into locals first. On any failure 0 is returned and the table is
    // unchanged.
    int hours[kHours];
    for (int& h : hours)
        if (!in.ReadInt(h)) return 0;
    int count = 0;
    if (!in.ReadIntInRange(count, 0, INT32_MAX)) return 0;
    std::vector<std::unique_ptr<ScheduleEntry>> read;
    for (int i = 0; i < count; ++i) {
        auto e = std::make_unique<ScheduleEntry>();
        if (!in.ReadIntInRange(e->kind, ScheduleEntry::kDated, ScheduleEntry::kRecurring) ||
            !in.ReadInt(e->value) || !ReadTime(in, e->start) || !ReadTime(in, e->end))
            return 0;
        if (e->kind == ScheduleEntry::kRecurring) {
            e->pattern = std::make_unique<SchedulePattern>();
            if (!in.ReadIntInRange(e->patternType, SchedulePattern::kDaily, SchedulePattern::kYearly) ||
                !ReadPattern(in, e->patternType, *e->pattern))
                return 0;
        }
        read.push_back(std::move(e));
    }
    std::copy(std::begin(hours), std::end(hours), hours_);
    // The hour table is replaced, while the loaded entries are appended after those already held.
    for (auto& e : read) entries_.push_back(std::move(e));
    return static_cast<int>(in.offset());
}

int CScheduleTable::Save(uint8_t* data, size_t capacity) {
    BlobWriter out(data, capacity);
    for (int h : hours_) out.WriteInt(h);
    out.WriteInt(static_cast<int>(entries_.size()));
    for (const auto& e : entries_) {
        out.WriteInt(e->kind);
        out.WriteInt(e->value);
        WriteTime(out, e->start);
        WriteTime(out, e->end);
        if (e->kind == ScheduleEntry::kRecurring) {
            // A recurring entry without a pattern cannot be written, and then the whole save
            // yields 0.
            if (!e->pattern) return 0;
            out.WriteInt(e->pattern->type);
            WritePattern(out, *e->pattern);
        }
    }
    return out.ok() ? static_cast<int>(out.offset()) : 0;
}

// The tick argument is ignored; the value comes from the current wall-clock time.
int CScheduleTable::Process(int) { return ValueAt(plat::TimeNow()); }

int CScheduleTable::ValueAt(int64_t now) const {
    for (const auto& e : entries_)
        if (e->AppliesAt(now)) return e->value;
    const LocalFields f = Fields(now);
    // Example: a Tuesday at 14:30 reads hours_[2 x 24 + 14], which is hours_[62].
    return hours_[f.weekday * 24 + f.secondOfDay / 3600];
}

int CScheduleTable::Clear() {
    std::fill(std::begin(hours_), std::end(hours_), 1);
    entries_.clear();
    return 1;
}

ScheduleEntry* CScheduleTable::AddEntry(std::unique_ptr<ScheduleEntry> entry) {
    // Keeps patternType in step with the pattern, because Save writes the pattern's own type.
    if (entry->kind == ScheduleEntry::kRecurring && entry->pattern) entry->patternType = entry->pattern->type;
    entries_.push_back(std::move(entry));
    return entries_.back().get();
}

bool CScheduleTable::IsInDatedEntry(int64_t time) const {
    for (const auto& e : entries_)
        if (e->kind == ScheduleEntry::kDated && e->start <= time && time <= e->end) return true;
    return false;
}

bool CScheduleTable::HasDayOfMonthEntry(int day) const {
    for (const auto& e : entries_)
        if (e->kind == ScheduleEntry::kDayOfMonth && Fields(e->start).day == day) return true;
    return false;
}

int CScheduleTable::RemoveEntry(const ScheduleEntry* entry) {
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (it->get() == entry) {
            // The erased unique_ptr frees the entry, so the caller's pointer dangles afterwards.
            entries_.erase(it);
            return 1;
        }
    }
    return 0;
}

std::unique_ptr<CScheduleTable> CScheduleTable::Clone() const {
    auto copy = std::make_unique<CScheduleTable>();
    std::copy(std::begin(hours_), std::end(hours_), copy->hours_);
    // Each entry is cloned deeply, pattern included.
    for (const auto& e : entries_) copy->entries_.push_back(e->Clone());
    return copy;
}
