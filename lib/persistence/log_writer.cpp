/*
 * Builds one log line from the local time and the cleaned text, then appends it to a file in the
 * data folder.
 */
#include "lib/persistence/log_writer.h"

#include "platform/base/files.h"
#include "platform/base/folders.h"
#include "platform/base/systime.h"
#include "platform/base/text.h"

std::string FormatLogLine(int64_t seconds, const char* text) {
    std::string line = plat::FormatLocalTime("%m-%d-%Y %H:%M:%S", seconds);
    line += " - ";
    line += plat::ReplaceControlBytes(text ? text : "", '?');
    line += "\r\n";
    return line;
}

void AppendLogLine(const char* fileName, const char* text) {
    // A null or empty file name writes nothing.
    if (!fileName || !*fileName) return;
    plat::AppendToFile(plat::JoinPath(plat::DataFolder(), fileName), FormatLogLine(plat::TimeNow(), text), true);
}
