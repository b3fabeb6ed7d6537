#pragma once
// A data file's head as one read gives it: the magic that names the format and the record
// count. A reader's open reads it once, beside the file's size that the open tells anyway, and
// hands both on: the viewer picks its reader by the magic without reading it again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/qd20_format.h"

namespace dayfile {

enum class DayFileFormat { kQd10, kQd20 };

class ByteSource;

struct DayFileHead {
    // The head's first bytes: the magic, then the count (a QD10 head has an unused byte
    // between the two, so it is the longer); `size` of them were read, fewer in a short file.
    uint8_t bytes[kQd10CountOffset + 4] = {};
    size_t size = 0;

    // Whether the head begins with the format's magic and its NUL.
    bool Is(DayFileFormat format) const;
    // The record count of a head of `format`; false when the head is of another format or
    // ends before its count does.
    bool Count(DayFileFormat format, uint32_t* count) const;
};

// Reads the head of `data`; false when not even the magic can be read.
bool ReadHead(const ByteSource& data, DayFileHead* head);

// Bytes of a data file's start that its open reads with the head: enough for the first
// record's header and the data bytes a header read takes with it, so that showing the first
// frame right after the open reads no more of the data file than the rest of a large picture.
inline constexpr size_t kOpenReadBytes = 458;

// A data file opened for reading (OpenForReading), with its size and head as the open found
// them; `fd` is empty when the file cannot be opened or is too short for a magic. `start`
// holds the file's first `startSize` bytes (fewer in a short file), the head among them.
struct OpenedDataFile {
    UniqueFd fd;
    uint64_t size = 0;
    DayFileHead head;
    uint8_t start[kOpenReadBytes];
    size_t startSize = 0;
};
OpenedDataFile OpenDataFile(const std::string& path);

}  // namespace dayfile
