#pragma once
// The alarm notice as it arrives from a recorder: one 144-byte record a connection, the
// sender's local time (a SYSTEMTIME, little-endian) followed by 128 bytes of text ending
// with a NUL. Parsing is a pure function over the bytes received, so the connection code,
// the tests and any peer all meet the same rules.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/systime.h"

constexpr size_t kNoticeRecordSize = 144;
constexpr size_t kNoticeTimeSize = 16;
constexpr size_t kNoticeTextSize = 128;

struct AlarmNotice {
    plat::SYSTEMTIME time{};  // the sender's, shown and logged as sent
    std::string text;         // UTF-8 without control characters
};

// Parses the first `size` bytes of a record. A record cut short still counts when its time
// is whole: the missing text bytes are taken as zero. False when fewer than 16 bytes came.
bool ParseNoticeRecord(const uint8_t* data, size_t size, AlarmNotice& out);

// The text of a text field of `size` bytes, read only up to its first NUL, as display text:
// kept when it is valid UTF-8, otherwise read as the Western Windows code page the older
// senders use; every control character (C0, DEL, C1) becomes '?', so no text can break or
// forge a line of the list or the log.
std::string NoticeText(const uint8_t* field, size_t size);

// "%02d-%02d-%04d" of month, day and year; "%02d:%02d:%02d" of hour, minute and second.
std::string FormatNoticeDate(const plat::SYSTEMTIME& t);
std::string FormatNoticeTime(const plat::SYSTEMTIME& t);

// The log line of a notice: date, time, " - ", text, CR LF.
std::string FormatAlarmLogLine(const AlarmNotice& notice);
