#include "lib/dayfiles/record_file.h"

#include <errno.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "lib/dayfiles/byte_source.h"
#include "lib/dayfiles/day_file_io.h"
#include "lib/dayfiles/day_file_name.h"

using dayfile::kIndexEntrySize;
using dayfile::kMaxRecordData;
using dayfile::kQd10CountOffset;
using dayfile::kQd20CountOffset;
using dayfile::kQd20HeadSize;
using dayfile::ByteSource;
using dayfile::FdSource;
using dayfile::ReadAt;
using dayfile::UniqueFd;

namespace dayfile {
namespace {
std::mutex g_faultLock;
std::function<bool(const char*)> g_fault;  // guarded by g_faultLock
}  // namespace

void SetAppendFaultForTest(std::function<bool(const char* step)> fault) {
    std::lock_guard<std::mutex> lock(g_faultLock);
    g_fault = std::move(fault);
}
}  // namespace dayfile

namespace {

constexpr uint64_t kQd10HeadSize = kQd10CountOffset + 4;

bool Faulted(const char* step) {
    std::lock_guard<std::mutex> lock(dayfile::g_faultLock);
    if (!dayfile::g_fault || !dayfile::g_fault(step)) return false;
    errno = EIO;  // what a failing disk gives
    return true;
}

bool Write(const char* step, int fd, const void* buffer, size_t size, uint64_t offset) {
    return !Faulted(step) && dayfile::WriteAt(fd, buffer, size, offset);
}

bool Sync(int fd) { return !Faulted("sync") && plat::SyncFileData(fd); }

bool PlausibleDate(const plat::SYSTEMTIME& t) {
    return t.wDay >= 1 && t.wDay <= 31 && t.wMonth >= 1 && t.wMonth <= 12 && t.wYear >= 1900;
}

}  // namespace

namespace dayfile {

bool HasMagic(const ByteSource& source, const char* magic) {
    char head[kMagicSize];
    return source.ReadAt(head, sizeof head, 0) && std::memcmp(head, magic, sizeof head) == 0;
}

uint64_t ReadRecordStart(bool qd20, const ByteSource& dataFile, const ByteSource& index, void* header, int32_t* bytes,
                         uint8_t* data, size_t dataMax, size_t* dataRead, uint64_t where, RecordReadBy how) {
    uint64_t offset = where;
    if (how == kReadByNumber) {
        if (where > UINT64_MAX / kIndexEntrySize) return kNoRecord;
        if (!index.ReadAt(&offset, sizeof offset, where * kIndexEntrySize)) return kNoRecord;
    }
    // No record lies inside the file head.
    if (offset < (qd20 ? kQd20HeadSize : kQd10HeadSize)) return kNoRecord;

    // Straight into the caller's header: a buffer for the data right behind it takes one
    // plain read.
    const size_t headerSize = qd20 ? sizeof(Qd20FrameHeader) : sizeof(Qd10FrameHeader);
    if (!dataFile.ReadWithMore(header, headerSize, data, dataMax, offset, dataRead)) return kNoRecord;
    const auto* read = static_cast<const uint8_t*>(header);
    if (qd20) {
        plat::SYSTEMTIME time;
        std::memcpy(&time, read + offsetof(Qd20FrameHeader, time), sizeof time);
        if (!PlausibleDate(time)) return kNoRecord;
    }
    std::memcpy(bytes, read + (qd20 ? offsetof(Qd20FrameHeader, jpegBytes) : offsetof(Qd10FrameHeader, dataBytes)),
                sizeof *bytes);
    if (*bytes < 0 || *bytes > kMaxRecordData) return kNoRecord;
    return offset;
}

uint64_t ReadRecord(bool qd20, const ByteSource& dataFile, const ByteSource& index, void* header, uint8_t* data,
                    uint64_t where, RecordReadBy how) {
    union {
        Qd20FrameHeader qd20;
        Qd10FrameHeader qd10;
    } h;
    int32_t bytes = 0;
    // The bytes read past the record's own are never looked at.
    size_t dataRead = 0;
    const uint64_t offset =
        ReadRecordStart(qd20, dataFile, index, &h, &bytes, data, data ? kDataReadWithHeader : 0, &dataRead, where, how);
    if (offset == kNoRecord) return kNoRecord;
    const size_t headerSize = qd20 ? sizeof(Qd20FrameHeader) : sizeof(Qd10FrameHeader);
    if (data && static_cast<size_t>(bytes) > dataRead &&
        !dataFile.ReadAt(data + dataRead, static_cast<size_t>(bytes) - dataRead, offset + headerSize + dataRead))
        return kNoRecord;
    if (header) std::memcpy(header, &h, headerSize);
    return offset;
}

}  // namespace dayfile

namespace {

using dayfile::HasMagic;

// The header at `offset` and where its record ends; false when the header cannot be read or
// its sizes do not add up. The record's data must lie within `fileSize`.
bool RecordEnd(const ByteSource& dataFile, uint64_t offset, uint64_t fileSize, uint64_t* end) {
    Qd20FrameHeader h;
    if (offset < kQd20HeadSize || !dataFile.ReadAt(&h, sizeof h, offset)) return false;
    if (h.jpegBytes < 0 || h.jpegBytes > kMaxRecordData || !PlausibleDate(h.time)) return false;
    uint64_t expected = offset + sizeof h + static_cast<uint64_t>(h.jpegBytes);
    if (h.nextOffset != expected || expected > fileSize) return false;
    *end = expected;
    return true;
}

// Writes `entries` as a new index file at `indexPath`: a temporary file beside it, synced,
// then renamed over the old one, so a reader never sees a half-written index.
bool WriteIndexFile(const std::string& indexPath, const std::vector<uint64_t>& entries) {
    std::string temp;
    UniqueFd fd = plat::CreateTemporaryBeside(indexPath, &temp);
    if (!fd) return false;
    bool ok = (entries.empty() ||
               Write("index", fd.get(), entries.data(), entries.size() * kIndexEntrySize, 0)) &&
              Sync(fd.get());
    fd.reset();
    if (ok && plat::RenameFile(temp, indexPath)) return true;
    plat::RemoveFile(temp);
    return false;
}

constexpr size_t kSearchPiece = 64 * 1024;

// The first offset from `from` on at which a whole, well-formed record begins; false when
// there is none before the end of the file. Read in large pieces: a damaged stretch may be
// long. `buffer` is the caller's, kept for the walk: a file with many damaged records would
// otherwise make a piece's buffer for each of them.
bool NextRecordFrom(const ByteSource& dataFile, uint64_t from, uint64_t dataSize, std::vector<uint8_t>& buffer,
                    uint64_t* found) {
    constexpr size_t kHeader = sizeof(Qd20FrameHeader);
    constexpr size_t kPiece = kSearchPiece;
    buffer.resize(kPiece + kHeader);
    for (uint64_t at = from; at < dataSize && dataSize - at >= kHeader; at += kPiece) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(buffer.size(), dataSize - at));
        if (!dataFile.ReadAt(buffer.data(), n, at)) return false;
        for (size_t i = 0; i < kPiece && i + kHeader <= n; ++i) {
            int32_t bytes;
            uint64_t next;
            std::memcpy(&bytes, buffer.data() + i + offsetof(Qd20FrameHeader, jpegBytes), sizeof bytes);
            std::memcpy(&next, buffer.data() + i + offsetof(Qd20FrameHeader, nextOffset), sizeof next);
            // The next-record offset must agree with the record's own place and size: eight
            // bytes that data hardly ever matches by chance.
            if (bytes < 0 || bytes > kMaxRecordData || next != at + i + kHeader + static_cast<uint64_t>(bytes))
                continue;
            uint64_t end;
            if (RecordEnd(dataFile, at + i, dataSize, &end)) {
                *found = at + i;
                return true;
            }
        }
    }
    return false;
}

// Where a walk goes on after the record at `offset`: where it ends when it is whole and well
// formed, else the next whole record found past it. False when there is neither.
bool NextWalkOffset(const ByteSource& dataFile, uint64_t offset, uint64_t dataSize, std::vector<uint8_t>& search,
                    uint64_t* next) {
    return RecordEnd(dataFile, offset, dataSize, next) || NextRecordFrom(dataFile, offset + 1, dataSize, search, next);
}

// Walks the records from the head by their next-record offsets, at most `count` of them.
// A record that is not whole and well formed keeps its number (its entry points at it and
// does not read), and the walk goes on at the next whole record found past it, so one
// damaged record never hides the ones after it. Returns the offsets; `*end` gets where the
// last whole record ends.
std::vector<uint64_t> WalkRecords(const ByteSource& dataFile, uint32_t count, uint64_t dataSize, uint64_t* end) {
    std::vector<uint64_t> entries;
    std::vector<uint8_t> search;
    uint64_t offset = kQd20HeadSize;
    // A damaged count cannot make the walk reserve more than the file could hold.
    const uint64_t fit = dataSize > kQd20HeadSize ? (dataSize - kQd20HeadSize) / sizeof(Qd20FrameHeader) : 0;
    entries.reserve(static_cast<size_t>(std::min<uint64_t>(count, fit)));
    while (entries.size() < count) {
        uint64_t next;
        if (!NextWalkOffset(dataFile, offset, dataSize, search, &next)) break;
        entries.push_back(offset);
        offset = next;
    }
    *end = offset;
    return entries;
}

// With the data file locked: finds where the `count` committed records end, and makes sure
// the index file holds an entry for each of them, rebuilding it from the records when it is
// missing, short or does not point at the last record. Null when all is well, else what
// stands in the way: the records themselves do not add up (a damaged file), or the index
// cannot be read or rebuilt.
const char* CheckCommitted(int dataFd, const std::string& indexPath, uint32_t count,
                           uint64_t dataSize, uint64_t* end) {
    static const char kDamaged[] = "is damaged";
    static const char kUnwritable[] = "has an index file that cannot be written";
    const dayfile::OpenResult opened = dayfile::OpenRegular(indexPath, plat::FileAccess::kRead);
    // A link or anything else that is not a file at the index name is never replaced.
    if (opened.refused) return kUnwritable;
    const UniqueFd& index = opened.fd;
    if (count == 0) {
        *end = kQd20HeadSize;
        return index || WriteIndexFile(indexPath, {}) ? nullptr : kUnwritable;
    }
    uint64_t indexSize = 0;
    uint64_t last = 0;
    if (index && dayfile::FileSize(index.get(), &indexSize) &&
        indexSize >= uint64_t{count} * kIndexEntrySize &&
        ReadAt(index.get(), &last, sizeof last, uint64_t{count - 1} * kIndexEntrySize) &&
        RecordEnd(FdSource(dataFd), last, dataSize, end))
        return nullptr;

    // Rebuild: walk the records from the head by their next-record offsets.
    std::vector<uint64_t> entries = WalkRecords(FdSource(dataFd), count, dataSize, end);
    if (entries.size() != count) return kDamaged;
    return WriteIndexFile(indexPath, entries) ? nullptr : kUnwritable;
}

// Records past the committed ones that are whole and well formed were appended by an append
// that synced its data and index but was cut off before it wrote the count: they are kept.
// A damaged record among them keeps its number and the walk goes on past it, as the index
// rebuild's does, so what is dropped after them is never more than an incomplete tail.
// Returns their offsets; `*end` moves past them.
std::vector<uint64_t> TailToAdopt(int dataFd, uint32_t count, uint64_t dataSize, uint64_t* end) {
    std::vector<uint64_t> adopted;
    std::vector<uint8_t> search;
    const FdSource dataFile(dataFd);
    uint64_t next;
    while (uint64_t{count} + adopted.size() < UINT32_MAX && NextWalkOffset(dataFile, *end, dataSize, search, &next)) {
        adopted.push_back(*end);
        *end = next;
    }
    return adopted;
}

// The batch must be `records` records that fill exactly `bytes` bytes, each with its
// relative next-record offset; anything else would put unreadable records into the file.
bool BatchIsWellFormed(const uint8_t* batch, int records, int bytes) {
    uint64_t at = 0;
    for (int i = 0; i < records; ++i) {
        Qd20FrameHeader h;
        if (at + sizeof h > static_cast<uint64_t>(bytes)) return false;
        std::memcpy(&h, batch + at, sizeof h);
        if (h.jpegBytes < 0 || h.jpegBytes > kMaxRecordData) return false;
        uint64_t next = at + sizeof h + static_cast<uint64_t>(h.jpegBytes);
        if (h.nextOffset != next) return false;
        at = next;
    }
    return at == static_cast<uint64_t>(bytes);
}

// Adds `delta` (modulo 2^64) to the next-record field of the record header at `record`;
// returns the new value.
uint64_t ShiftNextOffset(uint8_t* record, uint64_t delta) {
    uint8_t* field = record + offsetof(Qd20FrameHeader, nextOffset);
    uint64_t next;
    std::memcpy(&next, field, sizeof next);
    next += delta;
    std::memcpy(field, &next, sizeof next);
    return next;
}

}  // namespace

int IsQd10File(const std::string& path) {
    UniqueFd fd = dayfile::OpenForReading(path);
    return fd && HasMagic(FdSource(fd.get()), dayfile::kQd10Magic) ? 1 : 0;
}

int CRecordFile::IsQd10Handle(int dataFd) { return HasMagic(FdSource(dataFd), dayfile::kQd10Magic) ? 1 : 0; }

int CRecordFile::IsQd20Handle(int dataFd) { return HasMagic(FdSource(dataFd), dayfile::kQd20Magic) ? 1 : 0; }

uint64_t CRecordFile::ReadQd10Record(int dataFd, int indexFd, void* header, uint8_t* data,
                                     uint64_t where, RecordReadBy how) {
    return dayfile::ReadRecord(false, FdSource(dataFd), FdSource(indexFd), header, data, where, how);
}

uint64_t CRecordFile::ReadQd20Record(int dataFd, int indexFd, void* header, uint8_t* data,
                                     uint64_t where, RecordReadBy how) {
    return dayfile::ReadRecord(true, FdSource(dataFd), FdSource(indexFd), header, data, where, how);
}

int CRecordFile::RepairIndex(const std::string& path) {
    const dayfile::OpenResult opened = dayfile::OpenLocked(path, plat::FileAccess::kRead, dayfile::kAppendLockWaitMs);
    const UniqueFd& data = opened.fd;
    uint32_t count = 0;
    uint64_t size = 0, end = 0;
    if (!data || !IsQd20Handle(data.get()) || !dayfile::FileSize(data.get(), &size) ||
        !ReadAt(data.get(), &count, sizeof count, kQd20CountOffset))
        return 0;
    return CheckCommitted(data.get(), dayfile::ExistingIndexFilePath(path), count, size, &end) ? 0 : 1;
}

int CRecordFile::AppendQd20Records(const std::string& path, uint8_t* batch, int records,
                                   int bytes) {
    return dayfile::AppendBatch(path, batch, records, bytes) == dayfile::AppendResult::kWritten ? 1 : 0;
}

namespace dayfile {

std::vector<uint64_t> ReadableRecordOffsets(const ByteSource& dataFile) {
    uint32_t count = 0;
    uint64_t size = 0, end = 0;
    if (!HasMagic(dataFile, kQd20Magic) || !dataFile.Size(&size) ||
        !dataFile.ReadAt(&count, sizeof count, kQd20CountOffset))
        return {};
    return WalkRecords(dataFile, count, size, &end);
}

namespace {
AppendResult Refuse(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return AppendResult::kRefused;
}
AppendResult Fail(std::string* why, int error) {
    if (why) *why = ErrorText(error);
    return AppendResult::kFailed;
}
}  // namespace

AppendResult AppendBatch(const std::string& path, uint8_t* batch, int records, int bytes,
                         std::string* why) {
    if (!batch || records <= 0 || bytes <= 0 || !BatchIsWellFormed(batch, records, bytes)) {
        if (why) *why = "a malformed batch";
        return AppendResult::kFailed;
    }

    // Nothing but a file is taken at the index name (the index is opened without following
    // links too); looked at first, so a day file is not even made beside such a thing.
    const std::string indexPath = ExistingIndexFilePath(path);
    const plat::PathKind indexKind = plat::KindOfPath(indexPath);
    if (indexKind != plat::PathKind::kMissing && indexKind != plat::PathKind::kFile)
        return Refuse(why, indexKind == plat::PathKind::kLink ? "has a symbolic link for its index file"
                                                      : "has something else than a file at its index file's name");
    OpenResult opened = OpenLocked(path, FileAccess::kReadWriteCreate, kAppendLockWaitMs);
    if (!opened.fd) {
        if (why) *why = opened.why;
        return opened.refused ? AppendResult::kRefused : AppendResult::kFailed;
    }
    const UniqueFd& data = opened.fd;
    uint64_t size = 0;
    if (!FileSize(data.get(), &size)) return Fail(why, errno);

    // What is committed: `count` records ending at `end`. A file that is not empty must be a
    // sound QD20 file; old-format, foreign and damaged files are never written.
    const bool fresh = size == 0;
    uint32_t count = 0;
    uint64_t end = kQd20HeadSize;
    if (!fresh) {
        if (!CRecordFile::IsQd20Handle(data.get()))
            return Refuse(why, "is not a day file of the current format");
        if (!ReadAt(data.get(), &count, sizeof count, kQd20CountOffset)) return Refuse(why, "is damaged");
        if (const char* problem = CheckCommitted(data.get(), indexPath, count, size, &end))
            return Refuse(why, problem);
    }
    const OpenResult indexOpened = OpenRegular(indexPath, FileAccess::kReadWriteCreate);
    if (!indexOpened.fd)
        return Refuse(why, "has an index file that cannot be written (" + indexOpened.why + ")");
    const UniqueFd& index = indexOpened.fd;
    const uint64_t indexEnd = uint64_t{count} * kIndexEntrySize;

    // Complete records past the count are adopted; only an incomplete tail is dropped.
    const std::vector<uint64_t> adopted = fresh ? std::vector<uint64_t>() : TailToAdopt(data.get(), count, size, &end);
    const uint64_t total = uint64_t{count} + adopted.size() + static_cast<uint64_t>(records);
    if (total > UINT32_MAX) return Refuse(why, "is full");
    std::unique_ptr<uint64_t[]> entries(new (std::nothrow) uint64_t[adopted.size() + static_cast<size_t>(records)]);
    if (!entries) return Fail(why, ENOMEM);
    if ((!fresh && size > end && !plat::TruncateFile(data.get(), end)) || !plat::TruncateFile(index.get(), indexEnd))
        return Fail(why, errno);

    // Relative next-record offsets become absolute; each is the index entry of the record
    // after it.
    std::copy(adopted.begin(), adopted.end(), entries.get());
    uint64_t* batchEntries = entries.get() + adopted.size();
    uint64_t at = 0;
    for (int i = 0; i < records; ++i) {
        batchEntries[i] = end + at;
        at = ShiftNextOffset(batch + at, end) - end;
    }

    const uint32_t newCount = static_cast<uint32_t>(total);
    static const char kHead[kQd20HeadSize] = {'Q', 'D', '2', '0', 0, 0, 0, 0, 0};
    bool countWritten = false;
    const size_t entryCount = adopted.size() + static_cast<size_t>(records);
    bool ok = (!fresh || Write("head", data.get(), kHead, sizeof kHead, 0)) &&
              Write("data", data.get(), batch, static_cast<size_t>(bytes), end) &&
              Write("index", index.get(), entries.get(), entryCount * kIndexEntrySize, indexEnd) &&
              Sync(data.get()) && Sync(index.get()) &&
              (countWritten = true,
               Write("count", data.get(), &newCount, sizeof newCount, kQd20CountOffset)) &&
              Sync(data.get());
    if (ok) return AppendResult::kWritten;
    const int error = errno;

    // Roll back: the files go back to what they held before this append (adopted records
    // stay where they were; the next append adopts them again).
    if (countWritten) WriteAt(data.get(), &count, sizeof count, kQd20CountOffset);
    if (plat::TruncateFile(data.get(), fresh ? 0 : end)) plat::SyncFileData(data.get());
    if (plat::TruncateFile(index.get(), indexEnd)) plat::SyncFileData(index.get());
    // The caller's batch gets its relative offsets back.
    for (int i = 0; i < records; ++i) ShiftNextOffset(batch + (batchEntries[i] - end), 0 - end);
    return Fail(why, error);
}

AppendResult AppendToDayFile(const std::string& path, uint8_t* batch, int records, int bytes,
                             std::string* written, std::string* why) {
    std::string target = path;
    std::string firstWhy;
    AppendResult result = AppendBatch(target, batch, records, bytes, &firstWhy);
    std::string lastWhy = firstWhy;
    for (int n = 2; result == AppendResult::kRefused && n <= kMaxContinuationFiles; ++n) {
        target = ContinuationFilePath(path, n);
        result = AppendBatch(target, batch, records, bytes, &lastWhy);
    }
    if (written) *written = result == AppendResult::kWritten ? target : std::string();
    if (why) *why = result == AppendResult::kFailed ? lastWhy : firstWhy;
    return result;
}

}  // namespace dayfile
