#pragma once
// Names of the recording day files. A day file is "<folder>/<YYYYMMDD>(<camera>).QDR"; its
// index file lies beside it as a hidden (dot) file with the extension ".IDX":
// "<folder>/.<YYYYMMDD>(<camera>).IDX". Recordings of older installations (every QD10 file
// among them) keep the index under the plain name "<folder>/<YYYYMMDD>(<camera>).IDX";
// readers, appenders and purges accept either, the hidden name first. Titles that begin with
// a date tell the purges a file's day.
#include <cstdint>
#include <string>

namespace dayfile {

// The camera name as one clean file-name component: '/' and control characters become '_',
// and a name too long for a file name is cut at a character boundary. Every other name keeps
// its bytes, so the file names of existing recordings stay the same.
std::string CleanCameraName(const std::string& camera);
// True for a name that is one path component as it stands: no '/', '\\' or control byte,
// not "." or "..". Names that come from outside must pass it before a camera takes them.
bool IsSingleNameComponent(const std::string& name);

// "<folder>/<YYYYMMDD>(<camera>).QDR" for the local date of `when` (seconds since 1970). No
// separator is added when the folder already ends with '/'.
std::string DayFilePath(const std::string& folder, const std::string& camera, int64_t when);

// The index file of a data file: same folder, a dot before the title, extension ".IDX".
std::string IndexFilePath(const std::string& dataPath);
// The index under the plain name: same path, extension ".IDX".
std::string PlainIndexFilePath(const std::string& dataPath);
// The index file to use: the hidden one when it is a regular file, else the plain one when
// that is, else the hidden name (where a new index goes).
std::string ExistingIndexFilePath(const std::string& dataPath);

// Day file number `n` (2 and up) of the same day and camera, taken when the first cannot be
// written (a damaged file is kept as it is): "<folder>/<title>_<n>.QDR". Its title still
// begins with the date, so purges, catalogues and readers treat it like any day file.
std::string ContinuationFilePath(const std::string& dataPath, int n);

// A calendar date as a day number (days since 1970-01-01), free of time zones and DST.
int64_t CivilDayNumber(int year, int month, int day);
// The local date of `when` (seconds since 1970) as a day number.
int64_t LocalDayNumber(int64_t when);
// Today's local date (from the process clock) as a day number.
int64_t TodayDayNumber();

// True when the file name (no folder) ends in ".QDR" (any case) and its title begins with
// eight digits that form a valid date; the date's day number goes to `dayNumber`.
bool DayFileDate(const std::string& fileName, int64_t* dayNumber);

}  // namespace dayfile
