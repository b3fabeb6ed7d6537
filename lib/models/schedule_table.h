#pragma once
// Says whether something (a camera's recording or its alarms) is switched on now: a week
// table of 7 x 24 hour values plus exceptions (dated periods, days of the month, recurring
// rules) that override it, the first applying entry winning.
#include <cstdint>
#include <memory>
#include <vector>

#include "lib/persistence/persistent.h"

// A recurring rule: the day test of its type, then the whole day or a time window.
struct SchedulePattern {
    enum Type { kDaily = 3, kWeekly = 4, kMonthly = 5, kYearly = 6 };

    int type = kDaily;
    int allDay = 1;
    int64_t windowStart = 0;  // local time; its date anchors "every N"; its time of day opens the window
    int64_t windowEnd = 0;    // its time of day closes the window

    int everyNDays = 1;          // daily; 0 means Monday to Friday
    int weekdays[7] = {};        // weekly, Sunday to Saturday, 1 for the days that apply
    int dayOrWeekday = 1;        // monthly, yearly: day of the month 1-31, or weekday 0-6
    int everyNMonths = 1;        // monthly; 0 never matches
    int month = 0;               // yearly, 0-11
    int weekOfMonth = -1;        // monthly, yearly: 0-4, or -1 to use the day of the month

    bool Matches(int64_t now) const;
};

struct ScheduleEntry {
    enum Kind { kDated = 0, kDayOfMonth = 1, kRecurring = 2 };

    int kind = kDated;
    int value = 1;
    int64_t start = 0;
    int64_t end = 0;
    int patternType = 0;                       // kind 2: the pattern's type
    std::unique_ptr<SchedulePattern> pattern;  // kind 2 only

    bool AppliesAt(int64_t now) const;
    std::unique_ptr<ScheduleEntry> Clone() const;
};

class CScheduleTable : public CPersistent {
public:
    static constexpr int kHours = 7 * 24;

    CScheduleTable();
    ~CScheduleTable() override;
    CScheduleTable(const CScheduleTable&) = delete;
    CScheduleTable& operator=(const CScheduleTable&) = delete;

    // Overwrites the hour table and appends the entries read.
    int Load(const uint8_t* data, size_t size) override;
    int Save(uint8_t* data, size_t capacity) override;
    // The schedule's value now (the argument is not used).
    int Process(int) override;
    int Start() override { return NothingToDo(); }
    int Stop() override { return Clear(); }
    int Reset() override { return NothingToDo(); }

    // The schedule's value at a local time.
    int ValueAt(int64_t now) const;
    // Only a value of exactly 1 turns recording or alarms on: other values a damaged or
    // hand-edited file holds must not start either.
    static bool IsOn(int value) { return value == 1; }

    // Hour table all 1, every entry freed.
    int Clear();
    int GetHour(int weekday, int hour) const { return hours_[weekday * 24 + hour]; }
    void SetHour(int weekday, int hour, int value) { hours_[weekday * 24 + hour] = value; }

    ScheduleEntry* AddEntry(std::unique_ptr<ScheduleEntry> entry);
    const std::vector<std::unique_ptr<ScheduleEntry>>& Entries() const { return entries_; }
    bool IsInDatedEntry(int64_t time) const;
    bool HasDayOfMonthEntry(int day) const;
    int RemoveEntry(const ScheduleEntry* entry);
    void RemoveAllEntries() { entries_.clear(); }
    std::unique_ptr<CScheduleTable> Clone() const;

private:
    int hours_[kHours];
    std::vector<std::unique_ptr<ScheduleEntry>> entries_;
};
