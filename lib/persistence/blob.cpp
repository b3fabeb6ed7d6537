/*
 * Encodes and decodes the settings blob: 32-bit integers in little-endian order, and strings as a
 * 32-bit length followed by their bytes XORed with the low byte of a key. The four plain functions
 * work on raw pointers with no bounds. BlobReader and BlobWriter check every count against the
 * bytes left and set ok_ to false on the first failure, and every later call tests ok_ first.
 */
#include "lib/persistence/blob.h"

#include <cstring>

#include "platform/base/little_endian.h"

namespace {

using plat::LoadLe32;
using plat::StoreLe32;

// XOR is its own inverse, so the same call encodes on save and decodes on load.
void XorCopy(uint8_t* dst, const uint8_t* src, size_t n, int key) {
    const uint8_t k = static_cast<uint8_t>(key);
    for (size_t i = 0; i < n; ++i) dst[i] = src[i] ^ k;
}

}  // namespace

int WriteBlobInt(uint8_t* dst, int value) {
    StoreLe32(dst, static_cast<uint32_t>(value));
    return 4;
}

int WriteBlobString(uint8_t* dst, const char* text, int key) {
    const size_t n = std::strlen(text);
    StoreLe32(dst, static_cast<uint32_t>(n));
    XorCopy(dst + 4, reinterpret_cast<const uint8_t*>(text), n, key);
    return static_cast<int>(4 + n);
}

int ReadBlobInt(const uint8_t* src, int* value) {
    *value = static_cast<int>(LoadLe32(src));
    return 4;
}

// Trusts the stored length: dst must hold n + 1 bytes, for the copied bytes and the terminator.
int ReadBlobString(const uint8_t* src, char* dst, int key) {
    const uint32_t n = LoadLe32(src);
    XorCopy(reinterpret_cast<uint8_t*>(dst), src + 4, n, key);
    dst[n] = '\0';
    return static_cast<int>(4 + n);
}

bool BlobReader::ReadInt(int& value) {
    // `return ok_ = false` records the failure and returns false in one step.
    if (!ok_ || remaining() < 4) return ok_ = false;
    value = static_cast<int>(LoadLe32(data_ + offset_));
    offset_ += 4;
    return true;
}

bool BlobReader::ReadIntInRange(int& value, int lo, int hi) {
    int v = 0;
    if (!ReadInt(v)) return false;
    // value keeps its old contents whenever the reader fails.
    if (v < lo || v > hi) return ok_ = false;
    value = v;
    return true;
}

bool BlobReader::ReadIntClamped(int& value, int lo, int hi) {
    int v = 0;
    if (!ReadInt(v)) return false;
    // Example with [0, 10]: 15 gives 10 and -3 gives 0, and the reader stays ok.
    value = v < lo ? lo : v > hi ? hi : v;
    return true;
}

bool BlobReader::ReadString(std::string& text, size_t maxLen, int key) {
    if (!ok_ || remaining() < 4) return ok_ = false;
    const uint32_t n = LoadLe32(data_ + offset_);
    // remaining() is at least 4 here, so remaining() - 4 cannot wrap; the length must fit both
    // maxLen and the bytes after the prefix.
    if (n > maxLen || n > remaining() - 4) return ok_ = false;
    text.resize(n);
    XorCopy(reinterpret_cast<uint8_t*>(text.data()), data_ + offset_ + 4, n, key);
    offset_ += 4 + static_cast<size_t>(n);
    return true;
}

bool BlobReader::ReadString(char* buffer, size_t capacity, int key) {
    if (!ok_ || capacity == 0 || remaining() < 4) return ok_ = false;
    const uint32_t n = LoadLe32(data_ + offset_);
    // n >= capacity keeps one byte for the terminator, so a 16-byte buffer takes at most 15
    // characters.
    if (n >= capacity || n > remaining() - 4) return ok_ = false;
    XorCopy(reinterpret_cast<uint8_t*>(buffer), data_ + offset_ + 4, n, key);
    buffer[n] = '\0';
    offset_ += 4 + static_cast<size_t>(n);
    return true;
}

bool BlobReader::ReadBytes(void* out, size_t n) {
    if (!ok_ || remaining() < n) return ok_ = false;
    std::memcpy(out, data_ + offset_, n);
    offset_ += n;
    return true;
}

bool BlobReader::Skip(size_t n) {
    if (!ok_ || remaining() < n) return ok_ = false;
    offset_ += n;
    return true;
}

bool BlobWriter::WriteInt(int value) {
    if (!ok_ || remaining() < 4) return ok_ = false;
    StoreLe32(data_ + offset_, static_cast<uint32_t>(value));
    offset_ += 4;
    return true;
}

bool BlobWriter::WriteString(const std::string& text, int key) {
    // Lengths above 0x7FFFFFFF are refused so the prefix reads back as a non-negative int;
    // remaining() is tested against 4 first, so the subtraction cannot wrap.
    if (!ok_ || text.size() > 0x7FFFFFFFu || remaining() < 4 || remaining() - 4 < text.size())
        return ok_ = false;
    StoreLe32(data_ + offset_, static_cast<uint32_t>(text.size()));
    XorCopy(data_ + offset_ + 4, reinterpret_cast<const uint8_t*>(text.data()), text.size(), key);
    offset_ += 4 + text.size();
    return true;
}

bool BlobWriter::WriteBytes(const void* bytes, size_t n) {
    if (!ok_ || remaining() < n) return ok_ = false;
    std::memcpy(data_ + offset_, bytes, n);
    offset_ += n;
    return true;
}

bool BlobWriter::Skip(size_t n) {
    if (!ok_ || remaining() < n) return ok_ = false;
    // The skipped bytes are left as they were.
    offset_ += n;
    return true;
}
