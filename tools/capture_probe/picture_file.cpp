/*
 * Turns one captured frame, stored as bottom-up blue-green-red rows of W by H pixels, into the
 * bytes of a BMP, PPM or PNG file in memory, then writes them out. The format is chosen from the
 * path's extension, ignoring case. BMP keeps the rows exactly as they are, while PPM and PNG first
 * pass through TopDownRgb, which flips the row order and swaps red and blue. The PNG is built by
 * hand: each row gets a filter byte, the rows go into a zlib stream of stored deflate blocks with
 * an Adler-32 trailer, and each chunk is closed by a CRC-32.
 */
#include "picture_file.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <vector>

#include "platform/capture/capture_device.h"

namespace capture_probe {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr int W = plat::kCaptureWidth, H = plat::kCaptureHeight;

// Little-endian for the BMP header fields and the deflate block lengths. Put32be serves PNG, whose
// integers are big-endian.
void Put32le(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Put16le(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32be(Bytes& b, uint32_t v) {
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Top-down red-green-blue rows.
Bytes TopDownRgb(const uint8_t* dib) {
    Bytes rgb(static_cast<size_t>(W) * H * 3);
    for (int y = 0; y < H; ++y) {
        // Output row y reads input row H - 1 - y. With H 240, output row 0 comes from stored row
        // 239.
        const uint8_t* in = dib + static_cast<size_t>(H - 1 - y) * W * 3;
        uint8_t* out = rgb.data() + static_cast<size_t>(y) * W * 3;
        for (int x = 0; x < W * 3; x += 3) {
            out[x] = in[x + 2];
            out[x + 1] = in[x + 1];
            out[x + 2] = in[x];
        }
    }
    return rgb;
}

Bytes Bmp(const uint8_t* dib) {
    Bytes b;
    const uint32_t pixels = static_cast<uint32_t>(W) * H * 3;  // 960-byte rows need no padding
    b.push_back('B');
    b.push_back('M');
    // The file size is the 14-byte file header plus the 40-byte info header (54 bytes), plus the
    // pixels. The next fields are the reserved word, the pixel offset 54 and the info header size
    // 40.
    Put32le(b, 54 + pixels);
    Put32le(b, 0);
    Put32le(b, 54);
    Put32le(b, 40);
    Put32le(b, W);
    Put32le(b, H);  // positive height: bottom-up, as the frame already is
    Put16le(b, 1);
    Put16le(b, 24);
    // Compression (none), image size, both resolutions and both palette counts are all zero.
    for (int i = 0; i < 6; ++i) Put32le(b, 0);
    b.insert(b.end(), dib, dib + pixels);
    return b;
}

Bytes Ppm(const uint8_t* dib) {
    char header[32];
    // The binary "P6" header text, which fits easily in 32 bytes.
    int n = std::snprintf(header, sizeof header, "P6\n%d %d\n255\n", W, H);
    Bytes b(header, header + n);
    Bytes rgb = TopDownRgb(dib);
    b.insert(b.end(), rgb.begin(), rgb.end());
    return b;
}

// Bitwise reflected CRC-32 as PNG chunks use it. The mask 0u - (crc & 1) is all ones only when the
// low bit is set.
uint32_t Crc32(const uint8_t* p, size_t n, uint32_t crc = 0) {
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

void Chunk(Bytes& png, const char* type, const Bytes& data) {
    Put32be(png, static_cast<uint32_t>(data.size()));
    // The CRC covers the type and the data but not the length field written just before.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    Put32be(png, Crc32(png.data() + start, png.size() - start));
}

// PNG with an uncompressed (stored) deflate stream: no compression library needed.
Bytes Png(const uint8_t* dib) {
    Bytes rgb = TopDownRgb(dib);
    Bytes raw;
    for (int y = 0; y < H; ++y) {
        raw.push_back(0);  // filter: none
        raw.insert(raw.end(), rgb.begin() + static_cast<long>(y) * W * 3, rgb.begin() + static_cast<long>(y + 1) * W * 3);
    }
    // The zlib stream header, followed by stored blocks and the Adler-32 trailer.
    Bytes z = {0x78, 0x01};
    for (size_t pos = 0; pos < raw.size();) {
        // A stored block holds at most 65535 bytes, and only the last block sets the final flag.
        // With 320x240 the raw data is 240 * 961 = 230640 bytes, which makes three full blocks and
        // one of 34035 bytes.
        const size_t len = std::min<size_t>(65535, raw.size() - pos);
        z.push_back(pos + len == raw.size() ? 1 : 0);
        Put16le(z, static_cast<uint16_t>(len));
        // The stored-block length is followed by its ones' complement.
        Put16le(z, static_cast<uint16_t>(~len));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + len));
        pos += len;
    }
    // Adler-32 of the uncompressed rows, written big-endian with the sum b in the high half.
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    Put32be(z, (b << 16) | a);

    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    Bytes ihdr;
    Put32be(ihdr, W);
    Put32be(ihdr, H);
    // Bit depth and colour type, then compression, filter and interlace methods, all 0.
    ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit truecolour
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

bool EndsWith(const std::string& s, const char* tail) {
    size_t n = std::strlen(tail);
    return s.size() >= n && strcasecmp(s.c_str() + s.size() - n, tail) == 0;
}

}  // namespace

bool WriteFramePicture(const std::string& path, const uint8_t* dib, std::string* error) {
    Bytes bytes;
    if (EndsWith(path, ".bmp")) bytes = Bmp(dib);
    else if (EndsWith(path, ".ppm")) bytes = Ppm(dib);
    else if (EndsWith(path, ".png")) bytes = Png(dib);
    else {
        *error = "unknown picture type (use .bmp, .ppm or .png): " + path;
        return false;
    }
    // The 'e' asks glibc to open the file close-on-exec.
    FILE* f = std::fopen(path.c_str(), "wbe");
    if (f == nullptr) {
        *error = "cannot create " + path;
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose runs even when the write failed. The result is true only when both succeeded.
    ok = std::fclose(f) == 0 && ok;
    if (!ok) *error = "cannot write " + path;
    return ok;
}

}  // namespace capture_probe
