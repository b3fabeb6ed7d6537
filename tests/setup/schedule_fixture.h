#pragma once
// Shared pieces of the schedule page tests: a channel set without capture, pickers set by
// local date and time, and entries built as the pages build them.
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "lib/models/schedule_table.h"
#include "platform/base/systime.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "resources/ids/kova_server.h"
#include "../display/display_fixture.h"
#include "server/channels/channel_bank.h"

namespace schedule_test {

using display_test::ChannelCount;

inline plat::SYSTEMTIME Moment(int year, int month, int day, int hour, int minute, int second) {
    plat::SYSTEMTIME st{};
    st.wYear = static_cast<uint16_t>(year);
    st.wMonth = static_cast<uint16_t>(month);
    st.wDay = static_cast<uint16_t>(day);
    st.wHour = static_cast<uint16_t>(hour);
    st.wMinute = static_cast<uint16_t>(minute);
    st.wSecond = static_cast<uint16_t>(second);
    return st;
}

// Puts a dated period into the four pickers.
inline void SetPeriod(plat::Dialog& page, const plat::SYSTEMTIME& start, const plat::SYSTEMTIME& end) {
    plat::SetDateTime(page, IDC_START_DATE, start);
    plat::SetDateTime(page, IDC_START_TIME, start);
    plat::SetDateTime(page, IDC_END_DATE, end);
    plat::SetDateTime(page, IDC_END_TIME, end);
}

inline std::unique_ptr<ScheduleEntry> Dated(int64_t start, int64_t end, int value) {
    auto e = std::make_unique<ScheduleEntry>();
    e->kind = ScheduleEntry::kDated;
    e->value = value;
    e->start = start;
    e->end = end;
    return e;
}

inline std::unique_ptr<ScheduleEntry> Rule(std::unique_ptr<SchedulePattern> p, int value) {
    auto e = std::make_unique<ScheduleEntry>();
    e->kind = ScheduleEntry::kRecurring;
    e->value = value;
    e->patternType = p->type;
    e->pattern = std::move(p);
    return e;
}

// A different local time zone for one test.
class TimeZone {
public:
    explicit TimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        had_ = old != nullptr;
        if (had_) saved_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~TimeZone() {
        if (had_)
            setenv("TZ", saved_.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool had_ = false;
    std::string saved_;
};

}  // namespace schedule_test
