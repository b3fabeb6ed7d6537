#pragma once
// Builds blobs byte by byte, independently of the writer under test.
#include <cstdint>
#include <string>
#include <vector>

namespace kova_test {

class BlobBytes {
public:
    BlobBytes& Int(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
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

}  // namespace kova_test
