#pragma once
// Builds record batches the way the recorder does: each record a Qd20FrameHeader with its
// batch-relative next-record offset, followed by its JPEG bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/systime.h"
#include "lib/dayfiles/qd20_format.h"

namespace kova_test {

// Little-endian integers as the bytes of a file.
inline std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
inline std::string Le64(uint64_t v) { return std::string(reinterpret_cast<const char*>(&v), 8); }

inline plat::SYSTEMTIME TestTime(int second = 0) {
    plat::SYSTEMTIME t{};
    t.wYear = 2004;
    t.wMonth = 9;
    t.wDay = 6;
    t.wHour = 12;
    t.wSecond = static_cast<uint16_t>(second % 60);
    return t;
}

class BatchBuilder {
public:
    // Adds a record whose data is `jpeg`; a key frame when `framesSinceKey` is 0.
    void Add(int framesSinceKey, const uint8_t* jpeg, int jpegBytes, int codedHeight,
             const uint8_t* map = nullptr, int quality = 75, plat::SYSTEMTIME time = TestTime()) {
        Qd20FrameHeader h{};
        h.framesSinceKey = static_cast<uint8_t>(framesSinceKey);
        if (map)
            std::memcpy(h.blockMap, map, sizeof h.blockMap);
        else if (framesSinceKey == 0)
            std::memset(h.blockMap, 0xFF, sizeof h.blockMap);
        h.codedHeight = codedHeight;
        h.quality = quality;
        h.jpegBytes = jpegBytes;
        h.time = time;
        size_t at = bytes_.size();
        h.nextOffset = at + sizeof h + static_cast<uint64_t>(jpegBytes);
        bytes_.resize(at + sizeof h + static_cast<size_t>(jpegBytes));
        std::memcpy(bytes_.data() + at, &h, sizeof h);
        if (jpegBytes > 0) std::memcpy(bytes_.data() + at + sizeof h, jpeg, static_cast<size_t>(jpegBytes));
        ++records_;
    }
    // A record of `jpegBytes` bytes all equal to `fill` (for tests of the file format).
    void AddFilled(int framesSinceKey, int jpegBytes, uint8_t fill, plat::SYSTEMTIME time = TestTime()) {
        std::vector<uint8_t> data(static_cast<size_t>(jpegBytes), fill);
        Add(framesSinceKey, data.data(), jpegBytes, framesSinceKey == 0 ? 240 : 8, nullptr, 75, time);
    }

    uint8_t* data() { return bytes_.data(); }
    int bytes() const { return static_cast<int>(bytes_.size()); }
    int records() const { return records_; }
    void Clear() {
        bytes_.clear();
        records_ = 0;
    }

private:
    std::vector<uint8_t> bytes_;
    int records_ = 0;
};

}  // namespace kova_test
