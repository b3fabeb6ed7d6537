/*
 * Builds log lines (a local time stamp, " - ", the text with control characters turned into '?',
 * then CRLF) and appends each to a named file in the data folder; an empty file name writes
 * nothing.
 */
#include "server/core/log_writer.h"

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"

std::string FormatLogLine(int64_t seconds, const char* text) {
    std::string line = plat::FormatLocalTime("%m-%d-%Y %H:%M:%S", seconds);
    line += " - ";
    for (const char* p = text ? text : ""; *p; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        line += (c < 0x20 || c == 0x7F) ? '?' : *p;
    }
    line += "\r\n";
    return line;
}

void AppendLogLine(const char* fileName, const char* text) {
    if (!fileName || !*fileName) return;
    plat::AppendToFile(plat::JoinPath(plat::DataFolder(), fileName), FormatLogLine(plat::TimeNow(), text));
}
