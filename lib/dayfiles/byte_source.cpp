#include "lib/dayfiles/byte_source.h"

#include <cstring>

#include "lib/dayfiles/day_file_io.h"

namespace dayfile {

bool SpanSource::ReadAt(void* buffer, size_t size, uint64_t offset) const {
    if (offset > bytes_.size() || size > bytes_.size() - offset) return false;
    if (size > 0) std::memcpy(buffer, bytes_.data() + offset, size);
    return true;
}

bool SpanSource::Size(uint64_t* size) const {
    *size = bytes_.size();
    return true;
}

bool FdSource::ReadAt(void* buffer, size_t size, uint64_t offset) const { return dayfile::ReadAt(fd_, buffer, size, offset); }

bool FdSource::Size(uint64_t* size) const { return FileSize(fd_, size); }

}  // namespace dayfile
