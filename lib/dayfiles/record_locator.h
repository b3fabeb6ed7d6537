#pragma once
// An open day file and its index, with the position cache that the recording readers share:
// 32,768 slots of {frame number, record offset}, frame k in slot k mod 32,768. Reading record
// k pre-fills the slot of k + 1 with k's next-record offset, so reading forward touches the
// index file only for the first frame.
#include <bitset>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "lib/dayfiles/byte_source.h"
#include "lib/dayfiles/day_file_head.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/record_file.h"

namespace dayfile {

class RecordLocator {
public:
    static constexpr int kCacheSlots = 32768;

    explicit RecordLocator(DayFileFormat format);

    // Opens the data file (which must begin with the format's magic) and its index file,
    // both read only. A QD20 file whose index is missing gets it rebuilt from its records.
    // False when already open or when anything fails (then nothing stays open).
    bool Open(const std::string& path);
    // The same with the data file already opened (OpenDataFile) from `path`: its head and
    // size are taken as that open found them.
    bool Open(OpenedDataFile data, const std::string& path);
    // The same over bytes in memory, which the caller keeps until Close. An empty index is
    // a missing one: for QD20 data it is built in memory from the records.
    bool Open(std::span<const uint8_t> data, std::span<const uint8_t> index);
    // False when not open.
    bool Close();
    bool IsOpen() const { return static_cast<bool>(data_); }
    const std::string& path() const { return path_; }

    // The record count of the file head now (the recorder may be appending); 0 when not
    // open, the magic is wrong or the count cannot be read.
    uint32_t Count() const;
    // Whether the head counts record k. The count last read stands (a recorder only adds
    // records), so reading frames asks the head again only for a record past it.
    bool Counts(int k);
    // Records that the index file has an entry for; 0 when not open or unreadable. A head
    // whose count claims more than this is damaged or still being appended to.
    uint32_t IndexedCount() const;
    // Count() and IndexedCount() as the open read them (it reads the head and the index's
    // size anyway), for the one who opened the file a moment ago; 0 when not open.
    uint32_t CountAtOpen() const { return countAtOpen_; }
    uint32_t IndexedCountAtOpen() const { return indexedAtOpen_; }

    // Reads record k: its header into `header` (40 or 192 bytes by the format) and its data
    // into `data` (kMaxRecordData bytes), through the cache. A cached offset that no longer
    // reads is dropped and the record is looked up in the index. Returns the record's offset,
    // or kNoRecord.
    // A header read alone is kept with the data bytes that came in its read, for the next
    // Locate only: when that one asks for the same record with its data (a frame's picture
    // right after its header), the header is not read again, nor a small record's data.
    // The first Locate after an open takes the record's bytes from what the open read of
    // the file's start holds, if they are there; the index is read as ever.
    uint64_t Locate(int k, void* header, uint8_t* data);

private:
    struct Slot {
        int number;
        uint64_t offset;
    };
    static constexpr int kChunkSlots = 1024;
    // The slot for frame numbers at `at` modulo kCacheSlots; its chunk is made when first used.
    Slot& SlotAt(int at);
    // Takes the sources (an empty QD20 index becomes one built from the records) with what
    // the open read of them: the data's head and size, the index file's size when there is one.
    // `start`: the data's first bytes, when the open read them with the head.
    bool Adopt(std::unique_ptr<ByteSource> data, std::unique_ptr<ByteSource> index, bool indexMissing,
               const DayFileHead& head, uint64_t dataSize, uint64_t indexSize, std::span<const uint8_t> start);
    // Reads a record by number or offset from `source` (the data, or the data behind what
    // the open read of it); a header read alone is checked to be of a whole record and kept
    // with the data bytes read with it (number and all but set by Locate).
    uint64_t Read(const ByteSource& source, uint64_t where, bool byNumber, void* header, uint8_t* data);
    // The kept record at `offset` with its data: the bytes that came with its header, the
    // rest read now.
    uint64_t ReadKept(uint64_t offset, void* header, uint8_t* data) const;

    const DayFileFormat format_;
    std::unique_ptr<Slot[]> chunks_[kCacheSlots / kChunkSlots];  // made by SlotAt(), never cleared
    std::bitset<kCacheSlots> filled_;  // which slots hold a record's offset
    UniqueFd dataFd_;  // a file's, while open
    UniqueFd indexFd_;
    std::unique_ptr<ByteSource> data_;
    std::unique_ptr<ByteSource> index_;
    std::string path_;
    mutable uint32_t countSeen_ = 0;  // the head's count when last read
    mutable uint64_t dataSize_ = 0;  // the data's size when last asked: records ending within it are whole
    uint32_t countAtOpen_ = 0;
    uint32_t indexedAtOpen_ = 0;
    // Data bytes read with a header read alone: enough for a record of few changed blocks or
    // none; more would slow the many header reads of a search by time.
    static constexpr size_t kKeptDataBytes = 256;
    // The header that the last Locate read alone, with the data bytes read with it.
    struct Kept {
        int number = -1;  // -1: nothing kept
        uint64_t offset = 0;
        size_t dataRead = 0;
        uint8_t header[sizeof(Qd20FrameHeader)];
        uint8_t data[kKeptDataBytes];
    } kept_;
    // The data's first bytes as the open read them with the head (startSize_ 0: none): the
    // first Locate after the open reads the first record from them. A viewer shows a file's
    // first frame as soon as it opens it.
    uint8_t start_[kOpenReadBytes];
    size_t startSize_ = 0;
    static_assert(kOpenReadBytes >= kQd10CountOffset + 4 + sizeof(Qd20FrameHeader) + kKeptDataBytes);
};

}  // namespace dayfile
