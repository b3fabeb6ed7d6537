#pragma once
// The texts of the schedule entry list: one row per entry (kind, start, end, value, rule)
// and the rule text of a recurring pattern, from the language library's strings.
#include <array>
#include <string>

struct ScheduleEntry;
struct SchedulePattern;

constexpr int kEntryColumns = 5;

std::array<std::string, kEntryColumns> ScheduleEntryColumns(const ScheduleEntry& entry);
std::string SchedulePatternText(const SchedulePattern& pattern);

namespace plat {
class Dialog;
}
class CScheduleTable;

// The entry list `id`: its five centred columns with their titles and widths.
void InsertEntryColumns(plat::Dialog& dialog, int id);
// Appends the row of `entry` (kept as the row's data); false when the list refuses it.
bool AppendEntryRow(plat::Dialog& dialog, int id, const ScheduleEntry& entry);
// Empties the list and lists every entry of `schedule` in order.
void FillEntryList(plat::Dialog& dialog, int id, const CScheduleTable& schedule);
