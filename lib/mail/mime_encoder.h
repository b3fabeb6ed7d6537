#pragma once
// Coders of mail content. Base64 (RFC 2045 alphabet, "=" fill) codes the attachments and the
// SMTP login values, and decodes the web server's Basic credentials.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CMimeEncoder {
public:
    virtual ~CMimeEncoder() = default;
    // Bytes of `text` into `out` (replaced); the count, 0 for an empty text or one that is not
    // valid for the coder (`out` is then empty).
    virtual int Decode(const std::string& text, std::vector<uint8_t>& out) const = 0;
    virtual std::string Encode(const uint8_t* bytes, size_t count) const = 0;
    std::string Encode(const std::string& bytes) const {
        return Encode(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

class CBase64Coder : public CMimeEncoder {
public:
    // "=" is skipped wherever it stands; any character outside the alphabet (blanks, line
    // breaks, bytes above 127) makes the text invalid.
    int Decode(const std::string& text, std::vector<uint8_t>& out) const override;
    // Padded with "=" to a multiple of 4 characters, no line breaks.
    std::string Encode(const uint8_t* bytes, size_t count) const override;
    using CMimeEncoder::Encode;
};
