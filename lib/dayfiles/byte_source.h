#pragma once
// What the day-file readers read: a file through its descriptor, or bytes in memory (a
// copy handed over, an index built from the records). The readers and their checks are the
// same for both; only opening and locking files is the descriptor's own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace dayfile {

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads exactly `size` bytes at `offset`; false past the end or on an error.
    virtual bool ReadAt(void* buffer, size_t size, uint64_t offset) const = 0;
    // Reads exactly `size` bytes at `offset` into `first` and, with them, up to `moreMax` of
    // the bytes after them into `more`; `*moreRead` gets how many. False when the `size`
    // bytes cannot be read.
    virtual bool ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                              size_t* moreRead) const = 0;
    // The size now (a file may grow while it is read); false when it cannot be told.
    virtual bool Size(uint64_t* size) const = 0;
};

// Bytes the owner keeps alive for as long as the source is used.
class SpanSource : public ByteSource {
public:
    explicit SpanSource(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const override;
    bool ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                      size_t* moreRead) const override;
    bool Size(uint64_t* size) const override;

private:
    std::span<const uint8_t> bytes_;
};

// Bytes the source holds itself.
class OwnedSource : public ByteSource {
public:
    explicit OwnedSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const override { return SpanSource(bytes_).ReadAt(buffer, size, offset); }
    bool ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                      size_t* moreRead) const override {
        return SpanSource(bytes_).ReadWithMore(first, size, more, moreMax, offset, moreRead);
    }
    bool Size(uint64_t* size) const override { return SpanSource(bytes_).Size(size); }

private:
    std::vector<uint8_t> bytes_;
};

// An open file; the descriptor stays the caller's.
class FdSource : public ByteSource {
public:
    explicit FdSource(int fd) : fd_(fd) {}
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const override;
    bool ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                      size_t* moreRead) const override;
    bool Size(uint64_t* size) const override;

private:
    int fd_;
};

// A file's first bytes as one read got them, in front of the file: a read that lies within
// them is answered from memory, any other goes to the file. A read with more gives only the
// more bytes that are among them. Both stay the caller's.
class StartSource : public ByteSource {
public:
    StartSource(const ByteSource& file, std::span<const uint8_t> start) : file_(file), start_(start) {}
    bool ReadAt(void* buffer, size_t size, uint64_t offset) const override;
    bool ReadWithMore(void* first, size_t size, void* more, size_t moreMax, uint64_t offset,
                      size_t* moreRead) const override;
    bool Size(uint64_t* size) const override { return file_.Size(size); }

private:
    bool Holds(size_t size, uint64_t offset) const { return offset <= start_.size() && size <= start_.size() - offset; }

    const ByteSource& file_;
    std::span<const uint8_t> start_;
};

}  // namespace dayfile
