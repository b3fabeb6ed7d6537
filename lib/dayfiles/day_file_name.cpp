/*
 * Builds and parses the paths of recording day files. A data path comes from a folder, the local
 * date of a time and a cleaned camera name. Index and continuation paths are derived from a data
 * path by splitting it at its last '/' and at the last '.' after that. A file name's leading eight
 * digits are parsed back into a date. Dates are compared as civil day numbers, which do not depend
 * on the time zone. Only ExistingIndexFilePath looks at the file system.
 */
#include "lib/dayfiles/day_file_name.h"

#include <strings.h>

#include <ctime>

#include "platform/base/file_handle.h"
#include "platform/base/systime.h"
#include "platform/base/text.h"
#include "lib/dayfiles/qd20_format.h"

namespace dayfile {
namespace {

// NAME_MAX (255) less the longest frame around the camera name: ".YYYYMMDD(" and ").QDR".
constexpr size_t kMaxCameraNameBytes = 255 - 10 - 5;

bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `m` must be 1 to 12, as DayFileDate checks before calling; for 1900, divisible by 100 but
    // not 400, February gets 28.
    return m == 2 && IsLeapYear(y) ? 29 : days[m - 1];
}

}  // namespace

bool IsSingleNameComponent(const std::string& name) {
    // These two pass the byte check but would name the folder itself or its parent.
    if (name == "." || name == "..") return false;
    for (char c : name)
        if (c == '/' || c == '\\' || plat::IsControlByte(c)) return false;
    return true;
}

std::string CleanCameraName(const std::string& camera) {
    std::string out = camera;
    for (char& c : out)
        if (c == '/' || plat::IsControlByte(c)) c = '_';
    // Cut at a character boundary so no character is split.
    out.resize(plat::Utf8PrefixLength(out, kMaxCameraNameBytes));
    return out;
}

std::string DayFilePath(const std::string& folder, const std::string& camera, int64_t when) {
    std::string path = folder;
    // An empty folder gives a path that starts at "/".
    if (path.empty() || path.back() != '/') path += '/';
    path += plat::FormatLocalTime("%Y%m%d", when);
    path += '(';
    path += CleanCameraName(camera);
    path += ')';
    path += kDataExtension;
    return path;
}

namespace {
// Where the file name starts and where its title ends (before the extension).
void SplitName(const std::string& path, size_t* nameStart, size_t* titleEnd) {
    size_t slash = path.rfind('/');
    *nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.rfind('.');
    *titleEnd = dot == std::string::npos || dot < *nameStart ? path.size() : dot;
}

bool IsRegularFile(const std::string& path) { return plat::IsFileAtPath(path); }
}  // namespace

std::string IndexFilePath(const std::string& dataPath) {
    size_t nameStart, titleEnd;
    SplitName(dataPath, &nameStart, &titleEnd);
    // Made in place: every open of a day file asks for it.
    std::string path;
    path.reserve(titleEnd + 1 + sizeof kIndexExtension);
    // For "d/T.QDR" this gives "d/.T", and then "d/.T.IDX".
    path.append(dataPath, 0, nameStart).append(1, '.').append(dataPath, nameStart, titleEnd - nameStart);
    return path.append(kIndexExtension);
}

std::string PlainIndexFilePath(const std::string& dataPath) {
    size_t nameStart, titleEnd;
    SplitName(dataPath, &nameStart, &titleEnd);
    return dataPath.substr(0, titleEnd) + kIndexExtension;
}

std::string ExistingIndexFilePath(const std::string& dataPath) {
    const std::string hidden = IndexFilePath(dataPath);
    if (IsRegularFile(hidden)) return hidden;
    const std::string plain = PlainIndexFilePath(dataPath);
    // When neither file exists, the hidden name is returned, where a new index is created.
    return IsRegularFile(plain) ? plain : hidden;
}

std::string ContinuationFilePath(const std::string& dataPath, int n) {
    size_t nameStart, titleEnd;
    SplitName(dataPath, &nameStart, &titleEnd);
    // For "d/T.QDR" and `n` 2 this gives "d/T_2.QDR".
    return dataPath.substr(0, titleEnd) + "_" + std::to_string(n) + kDataExtension;
}

int64_t CivilDayNumber(int year, int month, int day) {
    // Days from civil (proleptic Gregorian), shifted so that March starts the year.
    int64_t y = year - (month <= 2 ? 1 : 0);
    // Floor division, so negative years fall into the right 400-year era of 146097 days.
    int64_t era = (y >= 0 ? y : y - 399) / 400;
    int64_t yoe = y - era * 400;
    int64_t mp = (month + 9) % 12;
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The offset makes 1970-01-01 day 0: y=1969, era 4, yoe 369, doy 306, doe 135080, and 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

int64_t LocalDayNumber(int64_t when) {
    std::tm tm{};
    // When the conversion fails, the result is 0, the same as 1970-01-01.
    if (!plat::LocalTm(when, tm)) return 0;
    return CivilDayNumber(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
}

int64_t TodayDayNumber() { return LocalDayNumber(plat::TimeNow()); }

bool DayFileDate(const std::string& fileName, int64_t* dayNumber) {
    const size_t extLen = sizeof(kDataExtension) - 1;
    // The name must hold at least the eight digits and the extension, so 12 bytes at the least.
    if (fileName.size() < 8 + extLen) return false;
    if (strcasecmp(fileName.c_str() + fileName.size() - extLen, kDataExtension) != 0) return false;
    int v[8];
    for (int i = 0; i < 8; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') return false;
        v[i] = fileName[i] - '0';
    }
    int year = v[0] * 1000 + v[1] * 100 + v[2] * 10 + v[3];
    int month = v[4] * 10 + v[5];
    int day = v[6] * 10 + v[7];
    // Impossible dates are refused, such as month 13 or a February 30.
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) return false;
    if (dayNumber) *dayNumber = CivilDayNumber(year, month, day);
    return true;
}

}  // namespace dayfile
