#pragma once
// Log lines of the server: "Control.log", "Alarm.log", "Remote.log", "TapiRemote.log" in
// the data folder. Any thread may append; each line goes out in one write to the file
// opened for appending, so lines of different threads never mix.
#include <cstdint>
#include <string>

// Appends "<local time> - <text>\r\n" to `fileName` in the data folder, the time as
// "%m-%d-%Y %H:%M:%S". Control characters in `text` (bytes below 0x20 and 0x7F) become
// '?', so text from outside cannot end a line early or forge one. A file that cannot be
// opened or written loses the line silently. The files are readable by their owner only:
// they name the users and addresses of the remote servers.
void AppendLogLine(const char* fileName, const char* text);

// The line AppendLogLine writes for `text` at `seconds` (since 1970, shown in local time).
std::string FormatLogLine(int64_t seconds, const char* text);
