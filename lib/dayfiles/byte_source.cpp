/*
 * Byte sources for the day-file readers: a span in memory, a descriptor, and a file's already-read
 * start placed in front of another source. The required bytes of a read come whole or the read
 * fails; only the extra bytes of ReadWithMore may come short.
 */
#include "lib/dayfiles/byte_source.h"

#include <algorithm>
#include <cstring>

#include "lib/dayfiles/day_file_io.h"

namespace dayfile {

bool SpanSource::ReadAt(void* buffer, size_t size, uint64_t offset) const {
    // Size is compared with what lies past offset, which cannot wrap as offset + size could: with
    // 10 bytes, offset 8 and size 4, 4 > 2 gives false.
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
}

bool SpanSource::ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                              size_t* moreRead) const {
    *moreRead = 0;
    if (!ReadAt(first, size, offset)) return false;
    // This cannot underflow, because ReadAt succeeded and so offset + size lies within the span.
    const size_t left = bytes_.size() - static_cast<size_t>(offset) - size;
    *moreRead = std::min(moreMax, left);
    if (*moreRead > 0) std::memcpy(more, bytes_.data() + offset + size, *moreRead);
    return true;
}

bool SpanSource::Size(uint64_t* size) const {
    *size = bytes_.size();
    return true;
}

bool StartSource::ReadAt(void* buffer, size_t size, uint64_t offset) const {
    if (!Holds(size, offset)) return file_.ReadAt(buffer, size, offset);
    if (size > 0) std::memcpy(buffer, start_.data() + offset, size);
    return true;
}

bool StartSource::ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                               size_t* moreRead) const {
    if (!Holds(size, offset)) return file_.ReadWithMore(first, size, more, moreMax, offset, moreRead);
    // Holds guaranteed the required bytes, so this cannot fail; its extra bytes end with start_
    // even where the file goes on.
    SpanSource(start_).ReadWithMore(first, size, more, moreMax, offset, moreRead);
    return true;
}

bool FdSource::ReadAt(void* buffer, size_t size, uint64_t offset) const { return dayfile::ReadAt(fd_, buffer, size, offset); }

bool FdSource::ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                            size_t* moreRead) const {
    return dayfile::ReadWithMore(fd_, first, size, more, moreMax, offset, moreRead);
}

bool FdSource::Size(uint64_t* size) const { return FileSize(fd_, size); }

}  // namespace dayfile
