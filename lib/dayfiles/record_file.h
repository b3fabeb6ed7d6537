#pragma once
// Reading records of the day files and appending batches of QD20 records.
//
// An append is all or nothing. It runs under the data file's advisory lock and writes in the
// order data, index entries, record count (each synced before the next), so a reader that
// trusts the count always finds complete records and their index entries. When any step
// fails, the data and index files are cut back to their old lengths and the old count is
// kept. Before appending, whole and well-formed records past the count (an append cut off
// after its data was synced but before its count) are adopted, past a damaged record among
// them too, what is left past them (an incomplete tail with no whole record in it, index
// entries past the count) is dropped, and a missing or short index is
// rebuilt by walking the records' next-record offsets (past a damaged record, from the next
// whole record found after it). The index is found under either of its names
// (day_file_name.h). Day and index files are only ever opened as regular files: a symbolic
// link, a folder or a FIFO at either name is refused, as is a data file whose lock another
// program keeps.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "lib/dayfiles/qd20_format.h"

// What the record reads return on failure.
inline constexpr uint64_t kNoRecord = ~static_cast<uint64_t>(0);

enum RecordReadBy {
    kReadByOffset = 0,  // `where` is the absolute offset of the record's header
    kReadByNumber = 1,  // `where` is the record number, looked up in the index file
};

// 1 when the file exists and begins with "QD10" and a NUL, else 0.
int IsQd10File(const std::string& path);

class CRecordFile {
public:
    // 1 when the open data file begins with "QD10" / "QD20" and a NUL.
    static int IsQd10Handle(int dataFd);
    static int IsQd20Handle(int dataFd);

    // Reads one record. `header` (40 or 192 bytes) and `data` (room for kMaxRecordData
    // bytes) may be null; `data` may get bytes past the record's own (the header's read takes
    // up to kDataReadWithHeader bytes with it). Fails (kNoRecord) on a short read, a data size
    // outside 0 to 230,400 bytes and, for QD20, a date that is not plausible (day 1-31, month
    // 1-12, year 1900 or later). Returns the record's offset.
    static uint64_t ReadQd10Record(int dataFd, int indexFd, void* header, uint8_t* data,
                                   uint64_t where, RecordReadBy how);
    static uint64_t ReadQd20Record(int dataFd, int indexFd, void* header, uint8_t* data,
                                   uint64_t where, RecordReadBy how);

    // Appends `records` complete QD20 records (`bytes` bytes at `batch`) to the data file at
    // `path`, creating it and its index when missing. In the batch, each record's next-record
    // field holds the offset of the following record relative to the start of the batch;
    // they are made absolute in place. Returns 1 when the batch is in the file, 0 when it is
    // not (a malformed batch, a file that is not a QD20 file, a damaged file, any failed
    // write); on 0 the files are as they were.
    static int AppendQd20Records(const std::string& path, uint8_t* batch, int records, int bytes);

    // Makes sure that the QD20 data file at `path` has a complete index file, rebuilding a
    // missing or short one from the records. 1 when the index is complete.
    static int RepairIndex(const std::string& path);
};

namespace dayfile {
enum class AppendResult {
    kWritten,
    kRefused,  // the file is not one to write (damaged, old format, foreign, a link, not a
               // regular file, locked by another program, not writable): untouched
    kFailed,   // a malformed batch, or the disk failed (a file could not be made or written)
};
// AppendQd20Records that tells a refused file from a failed write. `why` (when given) gets
// what was refused ("is damaged", "is a symbolic link" ...) or the system's error.
AppendResult AppendBatch(const std::string& path, uint8_t* batch, int records, int bytes,
                         std::string* why = nullptr);

// Appends to the day file at `path`; when that file is refused, to its continuation files of
// the same day (_2, _3, ... up to kMaxContinuationFiles) instead, so one file that cannot be
// written never stops a camera's recording and is itself never touched. `*written` gets the
// file the batch went to; `*why` why the day file was refused, or why the batch failed.
inline constexpr int kMaxContinuationFiles = 9;
AppendResult AppendToDayFile(const std::string& path, uint8_t* batch, int records, int bytes,
                             std::string* written, std::string* why = nullptr);

class ByteSource;

// Whether the data begins with `magic` (kQd10Magic, kQd20Magic) and its NUL.
bool HasMagic(const ByteSource& dataFile, const char* magic);

// Reads one record as CRecordFile::ReadQd10Record (`qd20` false) or ReadQd20Record do, from
// any source of the data and index bytes.
uint64_t ReadRecord(bool qd20, const ByteSource& dataFile, const ByteSource& index, void* header, uint8_t* data,
                    uint64_t where, RecordReadBy how);

// Data bytes that a record read takes in the same read as the header: a small record (a
// picture with few changed blocks) is read whole at once.
inline constexpr size_t kDataReadWithHeader = 1024;

// The first part of ReadRecord: finds the record, reads its header into `header` (40 or 192
// bytes; written even when the header then fails its checks) and, in the same read, up to
// `dataMax` bytes after it into `data`, and checks the header as ReadRecord does.
// `*dataRead` gets how many bytes came after the header (fewer at the end of the file, and
// not only the record's own), `*bytes` the record's data size.
uint64_t ReadRecordStart(bool qd20, const ByteSource& dataFile, const ByteSource& index, void* header, int32_t* bytes,
                         uint8_t* data, size_t dataMax, size_t* dataRead, uint64_t where, RecordReadBy how);

// The offsets of the records of QD20 data, up to its count, found from its head by their
// next-record offsets; past a damaged record the walk goes on at the next whole record, and
// the damaged one keeps its number. Empty for anything else.
std::vector<uint64_t> ReadableRecordOffsets(const ByteSource& dataFile);

// Test seam: called before each write step of an append or an index rebuild with the step's
// name ("head", "data", "index", "sync", "count"); returning true makes that step fail.
void SetAppendFaultForTest(std::function<bool(const char* step)> fault);
}  // namespace dayfile
