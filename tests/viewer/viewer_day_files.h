#pragma once
// Day files for the viewer's tests, laid out byte by byte: the head, the records and the
// index, each of which a test may damage. Times are local seconds since 1970.
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "lib/codec/jpeg_codec.h"
#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "platform/base/systime.h"

namespace kova_test {

// 2004-09-06 12:00:00 local time.
inline int64_t BaseTime() { return plat::MakeLocalTime(2004, 9, 6, 12, 0, 0); }

inline std::string LeBytes(uint64_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
    return s;
}

// A picture that differs in every row and column, so a shifted or scaled copy shows.
inline std::vector<uint8_t> TestRgb(int width, int height, int seed) {
    std::vector<uint8_t> p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 3];
            px[0] = static_cast<uint8_t>((x / 20) * 16 + seed * 40);
            px[1] = static_cast<uint8_t>((y / 15) * 16);
            px[2] = static_cast<uint8_t>(((x / 40 + y / 30) % 2) * 200 + 20);
        }
    return p;
}

// The JPEG stream the recorder stores for a picture (abbreviated, quality beside it).
inline std::string JpegOf(const std::vector<uint8_t>& rgb, int width, int height, int quality = 75) {
    std::vector<uint8_t> out(rgb.size() + 4096);
    int bytes = 0;
    CJpegCodec codec;
    if (!codec.Compress(width, height, quality, rgb.data(), out.data(), static_cast<int>(out.size()), &bytes, 2))
        return {};
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(bytes));
}

struct Qd10Record {
    int width = 320;
    int height = 240;
    int64_t time = 0;
    std::string data;  // the record's JPEG bytes
};

struct DayFileBytes {
    std::string data;
    std::string index;
};

// "QD10", NUL, an unused byte, the count, then 40-byte headers each followed by its data.
inline DayFileBytes Qd10Bytes(const std::vector<Qd10Record>& records, int64_t count = -1) {
    DayFileBytes f;
    f.data = std::string("QD10\0\0", 6) + LeBytes(count < 0 ? records.size() : static_cast<uint64_t>(count), 4);
    for (const Qd10Record& r : records) {
        Qd10FrameHeader h{};
        h.width = r.width;
        h.height = r.height;
        h.quality = 75;
        h.dataBytes = static_cast<int32_t>(r.data.size());
        h.time = plat::LocalSystemTime(r.time);
        const uint64_t offset = f.data.size();
        h.nextOffset = offset + sizeof h + r.data.size();
        f.index += LeBytes(offset, 8);
        f.data.append(reinterpret_cast<const char*>(&h), sizeof h);
        f.data += r.data;
    }
    return f;
}

// "QD20", NUL, the count, then 192-byte key-frame headers at the given times, each followed
// by `dataBytes` bytes (not a picture: for tests of times and counts).
inline DayFileBytes Qd20Bytes(const std::vector<int64_t>& times, int64_t count = -1, int dataBytes = 300) {
    DayFileBytes f;
    f.data = std::string("QD20\0", 5) + LeBytes(count < 0 ? times.size() : static_cast<uint64_t>(count), 4);
    for (int64_t t : times) {
        Qd20FrameHeader h{};
        std::memset(h.blockMap, 0xFF, sizeof h.blockMap);
        h.codedHeight = 240;
        h.quality = 75;
        h.jpegBytes = dataBytes;
        h.time = plat::LocalSystemTime(t);
        const uint64_t offset = f.data.size();
        h.nextOffset = offset + sizeof h + static_cast<uint64_t>(dataBytes);
        f.index += LeBytes(offset, 8);
        f.data.append(reinterpret_cast<const char*>(&h), sizeof h);
        f.data.append(static_cast<size_t>(dataBytes), '\x5a');
    }
    return f;
}

inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    return static_cast<bool>(out);
}

// Writes the data file and its index (QD10 under the plain name, as old installations
// left it; QD20 under the hidden name, as the recorder writes it).
inline bool WriteDayFile(const std::string& path, const DayFileBytes& f) {
    const bool qd10 = f.data.compare(0, 4, "QD10") == 0;
    const std::string index = qd10 ? dayfile::PlainIndexFilePath(path) : dayfile::IndexFilePath(path);
    return WriteBytes(path, f.data) && WriteBytes(index, f.index);
}

// Times `first`, `first` + step, ...
inline std::vector<int64_t> EvenTimes(int64_t first, int count, int step) {
    std::vector<int64_t> t;
    for (int i = 0; i < count; ++i) t.push_back(first + int64_t{i} * step);
    return t;
}

}  // namespace kova_test
