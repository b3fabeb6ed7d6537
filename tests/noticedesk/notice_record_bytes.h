#pragma once
// Alarm notice records written byte by byte from the wire layout, as a recorder sends them:
// eight little-endian 16-bit time fields (year, month, day of week, day, hour, minute,
// second, milliseconds) and 128 text bytes ending with a NUL.
#include <cstdint>
#include <string>
#include <vector>

namespace kova_test {

struct NoticeTime {
    uint16_t year, month, dayOfWeek, day, hour, minute, second, milliseconds;
};

// The 144 bytes of a record; `text` goes in unchanged, cut to 127 bytes, NULs after it.
inline std::vector<uint8_t> NoticeRecordBytes(const NoticeTime& t, const std::string& text) {
    std::vector<uint8_t> out;
    for (uint16_t v : {t.year, t.month, t.dayOfWeek, t.day, t.hour, t.minute, t.second, t.milliseconds}) {
        out.push_back(static_cast<uint8_t>(v & 0xFF));
        out.push_back(static_cast<uint8_t>(v >> 8));
    }
    for (size_t i = 0; i < 128; ++i) out.push_back(i < text.size() && i < 127 ? static_cast<uint8_t>(text[i]) : 0);
    return out;
}

// A record whose text field holds `field` exactly (up to 128 bytes, zeros after it).
inline std::vector<uint8_t> NoticeRecordWithField(const NoticeTime& t, const std::string& field) {
    std::vector<uint8_t> out = NoticeRecordBytes(t, "");
    for (size_t i = 0; i < field.size() && i < 128; ++i) out[16 + i] = static_cast<uint8_t>(field[i]);
    return out;
}

}  // namespace kova_test
