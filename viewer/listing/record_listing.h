#pragma once
// What the open-recordings dialog lists and opens: the cameras that have a day file for one
// day in a folder, and the paths of the day files chosen.
#include <cstdint>
#include <string>
#include <vector>

// Labels of the day files among `names` (file names in one folder) for the local date `day`
// (a day number, dayfile::CivilDayNumber), in the order of `names`: a day file is named
// "<YYYYMMDD>(<label>).QDR", and its label is the text between the "(" that follows the date
// and the ")" before ".QDR". Names of another day, or that are no day file name exactly as
// the label's path gives it back, are left out; a label found twice is listed once.
std::vector<std::string> DayFileLabels(const std::vector<std::string>& names, int64_t day);

// Camera number 1-16 of a label "CH<n>" with nothing after the number; 0 for any other label
// ("CH17", "CH0", "CHURCH", "Gate").
int LabelCameraNumber(const std::string& label);

// Paths of the day files for the `selected` labels of day `dayText` ("YYYYMMDD") in `folder`:
// first the cameras "CH1" to "CH16" among them in camera order, then every other label in
// the order given.
std::vector<std::string> DayFilePathsFor(const std::string& folder, const std::string& dayText,
                                         const std::vector<std::string>& selected);
