#pragma once
// What the open-recordings dialog lists and opens: the day files of one day in a folder, and
// the paths of the day files chosen.
#include <cstdint>
#include <string>
#include <vector>

// One day file of the day as the list shows it. A day file is named
// "<YYYYMMDD>(<label>).QDR"; when the recorder could not go on writing it, the rest of the day
// went to "<YYYYMMDD>(<label>)_<n>.QDR" (n from 2). Either may end in ".qdr" or any other case.
struct DayFileItem {
    std::string text;  // the row: the label, with "_<n>" after it for file n ("CH1_2")
    std::string name;  // the file's own name in the folder, which its path names
    int camera = 0;    // LabelCameraNumber of the label
    int part = 1;      // 1, or n of "_<n>"
    bool operator==(const DayFileItem&) const = default;
};

// The day files among `names` (file names in one folder) for the local date `day` (a day
// number, dayfile::CivilDayNumber), in the order of `names`; the label is the text between
// the "(" that follows the date and the ")" before the end. Names of another day or of
// another form are left out, and a name given twice is listed once. Every row's text is
// unique: a file whose text another file of the list already shows (the same label with
// ".QDR" and ".qdr") is shown by its whole name (and a number, should that be taken too).
std::vector<DayFileItem> DayFilesOf(const std::vector<std::string>& names, int64_t day);

// Camera number 1-16 of a label "CH<n>" with nothing after the number; 0 for any other label
// ("CH17", "CH0", "CHURCH", "Gate").
int LabelCameraNumber(const std::string& label);

// Paths in `folder` of the `selected` day files: first those of the cameras "CH1" to "CH16"
// in camera order (a camera's later files after its first), then every other in the order
// given. Each is the path of the file's own name.
std::vector<std::string> DayFilePathsFor(const std::string& folder, const std::vector<DayFileItem>& selected);
