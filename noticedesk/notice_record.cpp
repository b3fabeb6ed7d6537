/*
 * Turns the bytes of one notice record into an AlarmNotice, and formats notices for the list and
 * the log. ParseNoticeRecord reads the time as eight little-endian 16-bit fields and passes the
 * rest to NoticeText. NoticeText cuts the text at the first NUL, then either keeps it as UTF-8 or
 * converts it from the Western code page; both paths replace control characters with '?'. The date
 * and time formatters feed both the list columns and FormatAlarmLogLine.
 */
#include "noticedesk/notice_record.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/little_endian.h"
#include "platform/base/utf8.h"

namespace {

// Code points of bytes 0x80-0x9F in the Western Windows code page; 0 where it has none
// (those stay C1 controls and are replaced).
constexpr uint16_t kWestern80[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Writes one, two or three bytes. FromWestern only passes code points taken from a byte value or
// from kWestern80, all below 0x10000. For example, 0xE9 becomes C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool IsControl(uint32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

std::string FromUtf8(const uint8_t* p, size_t size) {
    std::string out;
    for (size_t i = 0; i < size;) {
        uint32_t cp = 0;
        // Copies each sequence's bytes as they came, so valid UTF-8 passes unchanged. The
        // exception is a control code point, where the whole sequence becomes a single '?'.
        size_t n = plat::Utf8Sequence(p + i, size - i, cp);
        if (IsControl(cp))
            out += '?';
        else
            out.append(reinterpret_cast<const char*>(p + i), n);
        i += n;
    }
    return out;
}

std::string FromWestern(const uint8_t* p, size_t size) {
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        uint32_t cp = p[i];
        // A byte from 0x80 to 0x9F with a table entry becomes that code point. One whose entry is
        // 0 stays in the C1 range, and IsControl then turns it into '?'.
        if (cp >= 0x80 && cp <= 0x9F && kWestern80[cp - 0x80]) cp = kWestern80[cp - 0x80];
        if (IsControl(cp))
            out += '?';
        else
            AppendUtf8(out, cp);
    }
    return out;
}

}  // namespace

std::string NoticeText(const uint8_t* field, size_t size) {
    // The field need not hold a NUL; without one, all `size` bytes are text.
    const void* nul = std::memchr(field, 0, size);
    const size_t length = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - field) : size;
    return plat::IsUtf8(field, length) ? FromUtf8(field, length) : FromWestern(field, length);
}

bool ParseNoticeRecord(const uint8_t* data, size_t size, AlarmNotice& out) {
    if (!data || size < kNoticeTimeSize) return false;
    uint16_t fields[8];
    for (size_t i = 0; i < 8; ++i) fields[i] = plat::LoadLe16(data + 2 * i);
    AlarmNotice notice;
    notice.time = {fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], fields[6], fields[7]};
    // Text is read from what arrived but never past the 144-byte record: 100 bytes give 84 text
    // bytes, and 200 give 128.
    const size_t textBytes = std::min(size, kNoticeRecordSize) - kNoticeTimeSize;
    notice.text = NoticeText(data + kNoticeTimeSize, textBytes);
    out = std::move(notice);
    return true;
}

std::string FormatNoticeDate(const plat::SYSTEMTIME& t) {
    char buf[32];
    // The widths are minimums, so month 3 prints as 03 and a year above 9999 takes more digits.
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", t.wMonth, t.wDay, t.wYear);
    return buf;
}

std::string FormatNoticeTime(const plat::SYSTEMTIME& t) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.wHour, t.wMinute, t.wSecond);
    return buf;
}

std::string FormatAlarmLogLine(const AlarmNotice& notice) {
    return FormatNoticeDate(notice.time) + " " + FormatNoticeTime(notice.time) + " - " + notice.text + "\r\n";
}
