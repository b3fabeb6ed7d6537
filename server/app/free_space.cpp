/*
 * Sums the free bytes of drive letters C to Z, keeping only the flagged recording drives when any
 * drive is flagged, and turns that sum into a figure and a unit. IsFreeSpaceFormat checks a
 * caller's printf format before FormatFreeSpace passes it the figure; a format that fails the
 * check is replaced by "%.1f %s".
 */
#include "server/app/free_space.h"

#include <cstdio>
#include <cstring>

#include "platform/base/drives.h"
#include "server/channels/recording_drives.h"

uint64_t FreeRecordingBytes(const plat::Drives& drives, const CRecordingDrives& flags) {
    const bool any = flags.AnyFlagged();
    uint64_t sum = 0;
    for (const plat::Drive& d : drives.list()) {
        if (d.letter < 'C' || d.letter > 'Z') continue;
        if (any && !flags.IsFlagged(d.letter)) continue;
        uint64_t freeBytes = 0, total = 0;
        if (plat::DiskSpace(d.mountPoint, freeBytes, total)) sum += freeBytes;
    }
    return sum;
}

FreeSpaceFigure FreeSpaceOf(uint64_t bytes) {
    const uint64_t mb = bytes >> 20;
    // The test is strictly above, so exactly 1024 MB stays in MB. 3 GiB (3221225472 bytes) gives
    // mb 3072 and then 3.0 "GB". The shift drops any part below one megabyte.
    if (mb > 1024) return {static_cast<double>(mb) / 1024.0, "GB"};
    return {static_cast<double>(mb), "MB"};
}

namespace {

// Skips the flags, width and precision of a conversion starting after '%'; returns the
// conversion letter's position.
size_t ConversionLetter(const std::string& f, size_t i) {
    while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
    while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    if (i < f.size() && f[i] == '.') {
        ++i;
        while (i < f.size() && f[i] >= '0' && f[i] <= '9') ++i;
    }
    return i;
}

}  // namespace

bool IsFreeSpaceFormat(const std::string& f) {
    std::string kinds;
    for (size_t i = 0; i < f.size(); ++i) {
        if (f[i] != '%') continue;
        if (i + 1 < f.size() && f[i + 1] == '%') {
            ++i;
            continue;
        }
        size_t at = ConversionLetter(f, i + 1);
        // A '%' with no conversion letter after it, as at the end of the text, rejects the format.
        // A '*' or a length letter, such as the l in "%lf", is rejected the same way.
        if (at >= f.size()) return false;
        const char c = f[at];
        if (std::strchr("fFeEgG", c)) {
            kinds += 'f';
        } else if (c == 's') {
            // A width or precision on the text is harmless; a '*' never reaches here.
            kinds += 's';
        } else {
            return false;
        }
        i = at;
    }
    // Order counts: "%s %f" makes "sf" and fails.
    return kinds == "fs";
}

std::string FormatFreeSpace(uint64_t bytes, const std::string& format) {
    const FreeSpaceFigure fig = FreeSpaceOf(bytes);
    const char* use = IsFreeSpaceFormat(format) ? format.c_str() : "%.1f %s";
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, use, fig.value, fig.unit);
#pragma GCC diagnostic pop
    return text;
}
