/*
 * Reads and interprets the start of a data file: the magic that names QD10 or QD20 and the record
 * count behind it. OpenDataFile reads the file's start once and takes the head from those bytes
 * through a SpanSource, so the head costs no second read.
 */
#include "lib/dayfiles/day_file_head.h"

#include <cstring>

#include "lib/dayfiles/byte_source.h"

namespace dayfile {

bool DayFileHead::Is(DayFileFormat format) const {
    const char* magic = format == DayFileFormat::kQd20 ? kQd20Magic : kQd10Magic;
    return size >= kMagicSize && std::memcmp(bytes, magic, kMagicSize) == 0;
}

bool DayFileHead::Count(DayFileFormat format, uint32_t* count) const {
    const uint64_t at = format == DayFileFormat::kQd20 ? kQd20CountOffset : kQd10CountOffset;
    // The count must lie wholly among the bytes read, and it is copied as stored, with no
    // byte-order conversion.
    if (!Is(format) || size < at + sizeof *count) return false;
    std::memcpy(count, bytes + at, sizeof *count);
    return true;
}

bool ReadHead(const ByteSource& data, DayFileHead* head) {
    size_t more = 0;
    head->size = 0;
    if (!data.ReadWithMore(head->bytes, kMagicSize, head->bytes + kMagicSize, sizeof head->bytes - kMagicSize, 0,
                           &more))
        return false;
    head->size = kMagicSize + more;
    return true;
}

OpenedDataFile OpenDataFile(const std::string& path) {
    OpenedDataFile file;
    file.fd = OpenForReading(path, &file.size);
    if (!file.fd) return file;
    // One read of the start; the head is taken from it as from any other source.
    size_t more = 0;
    // A failure drops the descriptor, so an empty fd tells the caller the open failed, and
    // startSize then stays 0.
    if (!ReadWithMore(file.fd.get(), file.start, kMagicSize, file.start + kMagicSize, sizeof file.start - kMagicSize, 0,
                      &more) ||
        !ReadHead(SpanSource({file.start, kMagicSize + more}), &file.head)) {
        file.fd.reset();
        return file;
    }
    file.startSize = kMagicSize + more;
    return file;
}

}  // namespace dayfile
