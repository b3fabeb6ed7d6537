#pragma once
// Settings blob: 32-bit little-endian integers and length-prefixed strings whose bytes are
// XORed with a one-byte key, one after another with no header.
//
// The four plain functions trust what they read. Every Load reads through BlobReader and
// every Save writes through BlobWriter, which check each length and count against the data
// left and the caller's capacity, so a damaged blob is refused instead of overrunning.
#include <cstddef>
#include <cstdint>
#include <string>

int WriteBlobInt(uint8_t* dst, int value);
int WriteBlobString(uint8_t* dst, const char* text, int key);
int ReadBlobInt(const uint8_t* src, int* value);
int ReadBlobString(const uint8_t* src, char* dst, int key);

// Bounded reader over [data, data + size). After the first failure every read fails and
// ok() stays false; offset() is the bytes consumed so far.
class BlobReader {
public:
    BlobReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool ReadInt(int& value);
    // An int that must lie in [lo, hi]; anything else fails the reader.
    bool ReadIntInRange(int& value, int lo, int hi);
    // A setting held to [lo, hi]: a value outside is brought to the nearer end, since a
    // setting out of range is no reason to lose the file it stands in.
    bool ReadIntClamped(int& value, int lo, int hi);
    // A string of at most `maxLen` bytes (without terminator), un-XORed with `key`.
    bool ReadString(std::string& text, size_t maxLen, int key = 0);
    // Into a fixed character buffer of `capacity` bytes, terminator included.
    bool ReadString(char* buffer, size_t capacity, int key = 0);
    // Raw bytes (for nested fixed records).
    bool ReadBytes(void* out, size_t n);

    bool ok() const { return ok_; }
    size_t offset() const { return offset_; }
    size_t remaining() const { return size_ - offset_; }
    const uint8_t* position() const { return data_ + offset_; }
    // Moves past bytes consumed by a nested component's own reader.
    bool Skip(size_t n);
    void Fail() { ok_ = false; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t offset_ = 0;
    bool ok_ = true;
};

// Bounded writer into [data, data + capacity). Running out of room fails the writer and
// writes nothing past the end.
class BlobWriter {
public:
    BlobWriter(uint8_t* data, size_t capacity) : data_(data), capacity_(capacity) {}

    bool WriteInt(int value);
    bool WriteString(const std::string& text, int key = 0);
    bool WriteBytes(const void* bytes, size_t n);

    bool ok() const { return ok_; }
    size_t offset() const { return offset_; }
    size_t remaining() const { return capacity_ - offset_; }
    uint8_t* position() { return data_ + offset_; }
    bool Skip(size_t n);
    void Fail() { ok_ = false; }

private:
    uint8_t* data_;
    size_t capacity_;
    size_t offset_ = 0;
    bool ok_ = true;
};
