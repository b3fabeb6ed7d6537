#pragma once
// The alarm notice on the wire: 144 bytes, little-endian, one record per connection to a
// notice receiver's TCP 914. The sender's local time as a 16-byte SYSTEMTIME, then the text
// "Alarm : <camera name>" in a 128-byte field that always ends in a NUL.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/base/systime.h"

struct AlarmNoticeRecord {
    static constexpr size_t kSize = 144;
    static constexpr size_t kTextOffset = 16;
    static constexpr size_t kTextSize = 128;

    using Bytes = std::array<uint8_t, kSize>;

    // The record of an alarm of camera `cameraName` at `time`. Every byte not written is
    // zero; the text is cut to 127 bytes at a character boundary.
    static Bytes Build(const plat::SYSTEMTIME& time, const std::string& cameraName);
};
