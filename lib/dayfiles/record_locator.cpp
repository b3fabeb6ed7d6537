#include "lib/dayfiles/record_locator.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstring>
#include <utility>
#include <vector>

#include "lib/dayfiles/day_file_name.h"
#include "lib/dayfiles/qd20_format.h"
#include "lib/dayfiles/record_file.h"

namespace dayfile {

namespace {

// The index file of a data file under either name, read only, and its size; empty when there
// is no regular file to read. The recorder's own name is tried first, straight away: asking
// which name exists first would cost every open a look-up more.
UniqueFd OpenIndex(const std::string& dataPath, uint64_t* size) {
    if (UniqueFd index = OpenForReading(IndexFilePath(dataPath), size)) return index;
    return OpenForReading(ExistingIndexFilePath(dataPath), size);
}

// Index entries in an index of `size` bytes, as a record count.
uint32_t EntriesIn(uint64_t size) {
    const uint64_t entries = size / kIndexEntrySize;
    return entries > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(entries);
}

// The index entries of the readable records of QD20 data, in memory.
std::unique_ptr<ByteSource> IndexInMemory(const ByteSource& data) {
    const std::vector<uint64_t> entries = ReadableRecordOffsets(data);
    std::vector<uint8_t> bytes(entries.size() * kIndexEntrySize);
    if (!bytes.empty()) std::memcpy(bytes.data(), entries.data(), bytes.size());
    return std::make_unique<OwnedSource>(std::move(bytes));
}

}  // namespace

RecordLocator::RecordLocator(DayFileFormat format) : format_(format) {}

// The slots are made a chunk at a time where look-ups land and never cleared: a slot counts
// only while its bit in `filled_` is set, and clearing those 4 KB empties the cache. A viewer
// opens up to sixteen files at once and reads a few records of each to open it; none of them
// pays for making or writing the whole cache.
RecordLocator::Slot& RecordLocator::SlotAt(int at) {
    std::unique_ptr<Slot[]>& chunk = chunks_[at / kChunkSlots];
    if (!chunk) chunk.reset(new Slot[kChunkSlots]);
    return chunk[at % kChunkSlots];
}

bool RecordLocator::Adopt(std::unique_ptr<ByteSource> data, std::unique_ptr<ByteSource> index, bool indexMissing,
                          const DayFileHead& head, uint64_t dataSize, uint64_t indexSize,
                          std::span<const uint8_t> start) {
    // The index could not be read or written (a damaged file, a folder the reader may not
    // write): the records that can be reached from the head are still shown, from an index
    // in memory.
    // An old file's index cannot be rebuilt.
    if (indexMissing) {
        index = format_ == DayFileFormat::kQd20 ? IndexInMemory(*data) : nullptr;
        if (!index || !index->Size(&indexSize)) return false;
    }
    data_ = std::move(data);
    index_ = std::move(index);
    // The cache is empty here: never used, or emptied when the last file was closed.
    if (!head.Count(format_, &countSeen_)) countSeen_ = 0;
    dataSize_ = dataSize;
    countAtOpen_ = countSeen_;
    indexedAtOpen_ = EntriesIn(indexSize);
    startSize_ = std::min(start.size(), sizeof start_);
    if (startSize_ > 0) std::memcpy(start_, start.data(), startSize_);
    return true;
}

bool RecordLocator::Open(const std::string& path) { return Open(OpenDataFile(path), path); }

bool RecordLocator::Open(OpenedDataFile data, const std::string& path) {
    if (IsOpen() || !data.fd || !data.head.Is(format_)) return false;
    uint64_t indexSize = 0;
    UniqueFd index = OpenIndex(path, &indexSize);
    if (!index && format_ == DayFileFormat::kQd20 && CRecordFile::RepairIndex(path)) index = OpenIndex(path, &indexSize);
    std::unique_ptr<ByteSource> indexSource = index ? std::make_unique<FdSource>(index.get()) : nullptr;
    if (!Adopt(std::make_unique<FdSource>(data.fd.get()), std::move(indexSource), !index, data.head, data.size,
               indexSize, {data.start, data.startSize}))
        return false;
    dataFd_ = std::move(data.fd);
    indexFd_ = std::move(index);
    path_ = path;
    return true;
}

bool RecordLocator::Open(std::span<const uint8_t> data, std::span<const uint8_t> index) {
    if (IsOpen()) return false;
    auto dataSource = std::make_unique<SpanSource>(data);
    DayFileHead head;
    if (!ReadHead(*dataSource, &head) || !head.Is(format_)) return false;
    // The start is taken as a file's open reads it, so that both ways read alike.
    return Adopt(std::move(dataSource), std::make_unique<SpanSource>(index), index.empty(), head, data.size(),
                 index.size(), data.first(std::min(data.size(), kOpenReadBytes)));
}

bool RecordLocator::Close() {
    if (!IsOpen()) return false;
    data_.reset();
    index_.reset();
    dataFd_.reset();
    indexFd_.reset();
    path_.clear();
    filled_.reset();
    countSeen_ = 0;
    dataSize_ = 0;
    countAtOpen_ = 0;
    indexedAtOpen_ = 0;
    kept_.number = -1;
    startSize_ = 0;
    return true;
}

uint32_t RecordLocator::Count() const {
    DayFileHead head;
    if (!IsOpen() || !ReadHead(*data_, &head) || !head.Count(format_, &countSeen_)) return 0;
    return countSeen_;
}

bool RecordLocator::Counts(int k) {
    if (k < 0) return false;
    if (static_cast<uint32_t>(k) < countSeen_) return true;
    return static_cast<uint32_t>(k) < Count();
}

uint32_t RecordLocator::IndexedCount() const {
    uint64_t size = 0;
    if (!IsOpen() || !index_->Size(&size)) return 0;
    return EntriesIn(size);
}

uint64_t RecordLocator::Read(const ByteSource& source, uint64_t where, bool byNumber, void* header, uint8_t* data) {
    RecordReadBy how = byNumber ? kReadByNumber : kReadByOffset;
    const bool qd20 = format_ == DayFileFormat::kQd20;
    if (data) return ReadRecord(qd20, source, *index_, header, data, where, how);
    int32_t bytes = 0;
    const uint64_t offset = ReadRecordStart(qd20, source, *index_, kept_.header, &bytes, kept_.data,
                                            sizeof kept_.data, &kept_.dataRead, where, how);
    if (offset == kNoRecord) return offset;
    // A header read alone must still be of a whole record: its data has to be in the file.
    // The size is asked for again only when a record seems to end past it (the recorder
    // appends while the viewer reads).
    const uint64_t headerSize = qd20 ? sizeof(Qd20FrameHeader) : sizeof(Qd10FrameHeader);
    const uint64_t end = offset + headerSize + static_cast<uint64_t>(bytes);
    if (end > dataSize_ && !(data_->Size(&dataSize_) && end <= dataSize_)) return kNoRecord;
    std::memcpy(header, kept_.header, headerSize);
    kept_.offset = offset;
    return offset;
}

uint64_t RecordLocator::ReadKept(uint64_t offset, void* header, uint8_t* data) const {
    const bool qd20 = format_ == DayFileFormat::kQd20;
    const size_t headerSize = qd20 ? sizeof(Qd20FrameHeader) : sizeof(Qd10FrameHeader);
    const size_t bytesAt = qd20 ? offsetof(Qd20FrameHeader, jpegBytes) : offsetof(Qd10FrameHeader, dataBytes);
    int32_t bytes;  // held to 0 .. kMaxRecordData when the header was read
    std::memcpy(&bytes, kept_.header + bytesAt, sizeof bytes);
    const size_t size = static_cast<size_t>(bytes);
    const size_t came = size < kept_.dataRead ? size : kept_.dataRead;
    if (came > 0) std::memcpy(data, kept_.data, came);
    if (size > came && !data_->ReadAt(data + came, size - came, offset + headerSize + came)) return kNoRecord;
    std::memcpy(header, kept_.header, headerSize);
    return offset;
}

uint64_t RecordLocator::Locate(int k, void* header, uint8_t* data) {
    if (!IsOpen() || k < 0) return kNoRecord;
    union {
        Qd20FrameHeader qd20;
        Qd10FrameHeader qd10;
    } h;
    const int at = k % kCacheSlots;
    Slot& slot = SlotAt(at);
    const bool cached = filled_.test(at) && slot.number == k && slot.offset != 0;
    // What the Locate before kept serves this one only.
    const bool kept = data && cached && kept_.number == k && kept_.offset == slot.offset;
    kept_.number = -1;
    // So does the open's read of the file's start.
    const StartSource opened(*data_, {start_, std::exchange(startSize_, 0)});
    uint64_t offset = kNoRecord;
    if (kept)
        offset = ReadKept(slot.offset, &h, data);
    else if (cached)
        offset = Read(opened, slot.offset, false, &h, data);
    if (offset == kNoRecord) {
        offset = Read(opened, static_cast<uint64_t>(k), true, &h, data);
        if (offset == kNoRecord) {
            filled_.reset(at);
            return kNoRecord;
        }
        slot = Slot{k, offset};
        filled_.set(at);
    }
    if (!data) kept_.number = k;

    size_t headerSize;
    uint64_t next, bytes;
    if (format_ == DayFileFormat::kQd20) {
        headerSize = sizeof h.qd20;
        next = h.qd20.nextOffset;
        bytes = static_cast<uint64_t>(h.qd20.jpegBytes);
    } else {
        headerSize = sizeof h.qd10;
        next = h.qd10.nextOffset;
        bytes = static_cast<uint64_t>(h.qd10.dataBytes);
    }
    // Only a next-record offset that agrees with the record's own size is worth caching.
    if (k < INT_MAX && next == offset + headerSize + bytes) {
        const int after = (k + 1) % kCacheSlots;
        SlotAt(after) = Slot{k + 1, next};
        filled_.set(after);
    }
    if (header) std::memcpy(header, &h, headerSize);
    return offset;
}

}  // namespace dayfile
