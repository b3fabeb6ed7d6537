#pragma once
// Helpers for tests of settings blobs: build one byte by byte, independently of the writer
// under test; save an object whole; damage or cut a saved blob.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/little_endian.h"

namespace kova_test {

class BlobBytes {
public:
    BlobBytes& Int(uint32_t v) {
        plat::AppendLe32(bytes_, v);
        return *this;
    }
    BlobBytes& Str(const std::string& s) {
        Int(static_cast<uint32_t>(s.size()));
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    // A length field that need not match the bytes that follow.
    BlobBytes& StrLen(uint32_t n, const std::string& s) {
        Int(n);
        bytes_.insert(bytes_.end(), s.begin(), s.end());
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    operator std::vector<uint8_t>() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
};

// What `object.Save(buffer, capacity)` writes, cut to its length (empty, and a failed
// expectation, when Save refuses).
template <class T>
std::vector<uint8_t> SaveAll(T& object, size_t capacity = 1 << 16) {
    std::vector<uint8_t> out(capacity);
    const int n = object.Save(out.data(), out.size());
    EXPECT_GT(n, 0);
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// `blob` with the 32-bit field at byte `at` set to `value`.
inline std::vector<uint8_t> Patched(std::vector<uint8_t> blob, size_t at, int32_t value) {
    plat::StoreLe32(&blob.at(at + 3) - 3, static_cast<uint32_t>(value));
    return blob;
}

// The first `length` bytes of `blob` in a buffer of exactly that size, so that a read past
// the cut is a sanitizer report.
inline std::vector<uint8_t> Prefix(const std::vector<uint8_t>& blob, size_t length) {
    return std::vector<uint8_t>(blob.begin(), blob.begin() + static_cast<std::ptrdiff_t>(length));
}

}  // namespace kova_test
