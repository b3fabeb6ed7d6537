/*
 * Builds the 144-byte notice: the eight SYSTEMTIME fields as little-endian 16-bit words in bytes
 * 0-15, then the prefixed camera name from offset 16.
 */
#include "lib/alerts/alarm_notice_record.h"

#include <cstring>

#include "platform/base/little_endian.h"
#include "platform/base/text.h"

AlarmNoticeRecord::Bytes AlarmNoticeRecord::Build(const plat::SYSTEMTIME& time, const std::string& cameraName) {
    Bytes record{};  // zero-filled: nothing of this process's memory goes on the wire
    const uint16_t fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                                time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    for (size_t i = 0; i < 8; ++i) plat::StoreLe16(record.data() + i * 2, fields[i]);
    const std::string text = "Alarm : " + cameraName;
    // The length is cut to at most kTextSize - 1 = 127 bytes at a UTF-8 boundary, so the last text
    // byte keeps the zero from the fill.
    const size_t length = plat::Utf8PrefixLength(text, kTextSize - 1);
    std::memcpy(record.data() + kTextOffset, text.data(), length);
    return record;
}
