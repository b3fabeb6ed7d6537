#pragma once
// The free disk space shown by the main window: the bytes free to this user on the drives
// that hold recording folders (on every drive when none does), in MB or GB.
#include <cstdint>
#include <string>

namespace plat {
class Drives;
}
class CRecordingDrives;

// Adds up the caller's free bytes of the flagged drives C to Z, or of all of them when none
// is flagged. Drives that cannot be asked count nothing.
uint64_t FreeRecordingBytes(const plat::Drives& drives, const CRecordingDrives& flags);

// The value and unit passed to the format: megabytes (bytes / 2^20) above 1024 become
// gigabytes (megabytes / 1024.0, "GB"), else megabytes ("MB").
struct FreeSpaceFigure {
    double value = 0;
    const char* unit = "MB";
};
FreeSpaceFigure FreeSpaceOf(uint64_t bytes);

// True when `format` holds exactly one floating conversion followed by one string
// conversion (and "%%" only otherwise), so it is safe to give a double and a text.
bool IsFreeSpaceFormat(const std::string& format);

// The text shown: `format` (string 290) when it passes IsFreeSpaceFormat, else "%.1f %s".
std::string FormatFreeSpace(uint64_t bytes, const std::string& format);
