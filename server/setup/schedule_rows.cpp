/*
 * Turns schedule entries into list rows. ScheduleEntryColumns builds the five cell texts (kind,
 * start, end, value, rule) from resource strings and local-time formatting. SchedulePatternText
 * describes a recurring pattern. AppendEntryRow inserts a row with tooltips and the entry pointer
 * as row data, FillEntryList rebuilds a list from a table, and InsertEntryColumns sets up the
 * columns scaled to the list's width.
 */
#include "server/setup/schedule_rows.h"

#include "lib/models/schedule_table.h"
#include "platform/base/systime.h"
#include "platform/resources/resource_module.h"
#include "platform/ui/common_controls.h"
#include "platform/ui/dialog.h"
#include "resources/ids/kova_server.h"
#include "server/setup/checked_format.h"
#include "server/setup/setup_helpers.h"

namespace {

std::string Str(int id) { return plat::LoadResString(static_cast<uint32_t>(id)); }

// Names are lines of a single resource string, picked by index through StringLine.
std::string WeekdayName(int i) { return StringLine(IDS_WEEKDAY_NAMES, i); }
std::string MonthName(int i) { return StringLine(IDS_MONTH_NAMES, i); }

std::string TimeOfDay(int64_t t) { return plat::FormatLocalTime("%H:%M:%S", t); }

}  // namespace

std::string SchedulePatternText(const SchedulePattern& p) {
    switch (p.type) {
        case SchedulePattern::kDaily:
            // everyNDays 0 means every weekday; any other count fills the every-N-days text.
            if (p.everyNDays == 0) return Str(IDS_EVERY_WEEKDAY);
            return FormatChecked(Str(IDS_EVERY_N_DAYS), {p.everyNDays}, "%d");
        case SchedulePattern::kWeekly: {
            std::string text;
            // The chosen days are listed in order from day 0, separated by commas; no chosen day
            // gives an empty string.
            for (int d = 0; d < 7; ++d) {
                if (!p.weekdays[d]) continue;
                if (!text.empty()) text += ", ";
                text += WeekdayName(d);
            }
            return text;
        }
        case SchedulePattern::kMonthly:
            // weekOfMonth -1 selects a fixed day of the month. Otherwise the week is shown
            // one-based, so weekOfMonth 0 prints 1.
            if (p.weekOfMonth == -1)
                return FormatChecked(Str(IDS_MONTHLY_DAY), {p.everyNMonths, p.dayOrWeekday}, "%d: %d");
            return FormatChecked(Str(IDS_MONTHLY_WEEKDAY), {p.everyNMonths, p.weekOfMonth + 1, WeekdayName(p.dayOrWeekday)},
                                 "%d: %d %s");
        case SchedulePattern::kYearly:
            if (p.weekOfMonth == -1) return FormatChecked(Str(IDS_YEARLY_DAY), {MonthName(p.month), p.dayOrWeekday}, "%s %d");
            return FormatChecked(Str(IDS_YEARLY_WEEKDAY), {MonthName(p.month), p.weekOfMonth + 1, WeekdayName(p.dayOrWeekday)},
                                 "%s: %d %s");
        // An unknown pattern type gives an empty description.
        default: return {};
    }
}

std::array<std::string, kEntryColumns> ScheduleEntryColumns(const ScheduleEntry& e) {
    std::array<std::string, kEntryColumns> c;
    // Value 1 shows on, and any other value shows off.
    c[3] = Str(e.value == 1 ? IDS_VALUE_ON : IDS_VALUE_OFF);
    if (e.kind == ScheduleEntry::kDated) {
        c[0] = Str(IDS_KIND_PERIOD);
        c[1] = plat::FormatLocalTime("%H:%M:%S, %m/%d/%Y", e.start);
        c[2] = plat::FormatLocalTime("%H:%M:%S, %m/%d/%Y", e.end);
    } else if (e.kind == ScheduleEntry::kDayOfMonth) {
        std::tm tm{};
        // A start that cannot be converted to local time shows day 0.
        int day = plat::LocalTm(e.start, tm) ? tm.tm_mday : 0;
        c[0] = Str(IDS_KIND_DAY);
        c[1] = FormatChecked(Str(IDS_DAY_FORMAT), {day}, "%d");
    } else {
        int type = e.patternType;
        // Types from daily to yearly pick their name by offset from IDS_RULE_DAILY; any other type
        // shows the rule label alone.
        c[0] = Str(IDS_KIND_RULE) + (type >= SchedulePattern::kDaily && type <= SchedulePattern::kYearly
                                         ? Str(IDS_RULE_DAILY + type - SchedulePattern::kDaily)
                                         : std::string());
        if (e.pattern) {
            // An all-day pattern shows the same text as start and end; otherwise the window's
            // times of day are shown.
            if (e.pattern->allDay) {
                c[1] = c[2] = Str(IDS_ALL_DAY);
            } else {
                c[1] = TimeOfDay(e.pattern->windowStart);
                c[2] = TimeOfDay(e.pattern->windowEnd);
            }
            // The rule column is filled only for rule entries that have a pattern.
            c[4] = SchedulePatternText(*e.pattern);
        }
    }
    return c;
}

void InsertEntryColumns(plat::Dialog& dialog, int id) {
    struct Column {
        int title;
        int letters;
    };
    static constexpr Column kColumns[kEntryColumns] = {
        {IDS_COLUMN_KIND, 23}, {IDS_COLUMN_START, 19}, {IDS_COLUMN_END, 19}, {IDS_COLUMN_VALUE, 19}, {IDS_COLUMN_RULE, 45}};
    int widths[kEntryColumns];
    int total = 0;
    for (int i = 0; i < kEntryColumns; ++i) {
        // Each column's natural width is the list font's width of a run of 'x' letters, for
        // example 45 for the rule column.
        widths[i] = plat::ListTextWidth(dialog, id, std::string(static_cast<size_t>(kColumns[i].letters), 'x'));
        total += widths[i];
    }
    // Wider than the list (the font's letters are wider than the widths were made for): each
    // column keeps its share, so the rule column shows without scrolling.
    const int room = plat::ListClientWidth(dialog, id);
    for (int i = 0; i < kEntryColumns; ++i) {
        // When the sum is wider than the list, each width is scaled by room/total. For example,
        // widths 100, 80, 80, 80 and 200 (total 540) in a 270-pixel list become 50, 40, 40, 40 and
        // 100. A room of 0 keeps the natural widths.
        const int width = total > room && room > 0 ? widths[i] * room / total : widths[i];
        dialog.InsertColumn(id, i, Str(kColumns[i].title), width);
        plat::SetColumnCentred(dialog, id, i);
    }
}

bool AppendEntryRow(plat::Dialog& dialog, int id, const ScheduleEntry& entry) {
    auto texts = ScheduleEntryColumns(entry);
    int row = dialog.InsertRow(id, dialog.GetItemCount(id), texts[0]);
    // A failed insert returns false before any cell, tooltip or row data is set.
    if (row < 0) return false;
    for (int c = 1; c < kEntryColumns; ++c) dialog.SetCellText(id, row, c, texts[c]);
    // The columns share a list narrower than their texts: a dated period's times and a
    // rule's text show whole where the pointer rests.
    for (int c = 0; c < kEntryColumns; ++c)
        if (!texts[c].empty()) plat::SetCellToolTip(dialog, id, row, c, texts[c]);
    // The row data is the entry's address, so the entry must outlive the row; OnRemoveEntry reads
    // it back to remove the entry.
    plat::SetRowData(dialog, id, row, &entry);
    return true;
}

void FillEntryList(plat::Dialog& dialog, int id, const CScheduleTable& schedule) {
    // The list is cleared first, so the rows follow the table's entries in order.
    dialog.ResetItems(id);
    for (const auto& e : schedule.Entries()) AppendEntryRow(dialog, id, *e);
}
