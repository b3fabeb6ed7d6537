/*
 * Reads WAV images into a WavClip and writes the standard 44-byte layout back out. ReadWavFile
 * loads a regular file no larger than its cap into memory and passes the bytes it actually got to
 * ParseWav. ParseWav walks the RIFF chunks, fills the format from each "fmt " chunk it meets and
 * returns at the first "data" chunk. BuildWav is the inverse and always writes a 16-byte format
 * chunk, so any extra format bytes are not written.
 */
#include "platform/audio/wav_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/base/little_endian.h"

namespace plat {

bool ParseWav(const uint8_t* bytes, size_t size, WavClip* clip, std::string* error) {
    if (size < 12 || std::memcmp(bytes, "RIFF", 4) != 0 || std::memcmp(bytes + 8, "WAVE", 4) != 0) {
        *error = "not a WAV file";
        return false;
    }
    // The RIFF size may overstate a cut file; never look past the bytes we have.
    size_t end = size;
    // Computed in 64 bits so that 8 plus a size field of 0xFFFFFFFF cannot wrap; for example, with
    // 1000 bytes present and a RIFF size of 500, every chunk must end by byte 508.
    const uint64_t riffEnd = 8ull + LoadLe32(bytes + 4);
    if (riffEnd < end) end = static_cast<size_t>(riffEnd);

    bool haveFormat = false;
    size_t pos = 12;
    // The 8-byte chunk header must fit before `end`, so body <= end and `available` cannot
    // underflow.
    while (pos + 8 <= end) {
        const uint8_t* chunk = bytes + pos;
        const uint64_t length = LoadLe32(chunk + 4);
        const size_t body = pos + 8;
        const size_t available = end - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Fewer than 16 bytes would leave the fields read below (up to chunk+24) outside the
            // chunk.
            if (length < 16 || length > available) {
                *error = "damaged format chunk";
                return false;
            }
            WaveFormat& f = clip->format;
            f.formatTag = LoadLe16(chunk + 8);
            f.channels = LoadLe16(chunk + 10);
            f.samplesPerSec = LoadLe32(chunk + 12);
            f.avgBytesPerSec = LoadLe32(chunk + 16);
            f.blockAlign = LoadLe16(chunk + 20);
            f.bitsPerSample = LoadLe16(chunk + 22);
            // The extra size is read only from a chunk of at least 18 bytes, and the samples per
            // block only when the chunk has 20 bytes and the extra size covers them.
            f.extraSize = length >= 18 ? LoadLe16(chunk + 24) : 0;
            clip->samplesPerBlock = length >= 20 && f.extraSize >= 2 ? LoadLe16(chunk + 26) : 0;
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat) {
                *error = "sound data before the format chunk";
                return false;
            }
            // A zero block alignment would divide by zero in the trim below.
            if (clip->format.blockAlign == 0) {
                *error = "format without block alignment";
                return false;
            }
            // A data chunk longer than the bytes left marks the clip as cut and keeps what is
            // there.
            clip->cut = length > available;
            size_t n = length < available ? static_cast<size_t>(length) : available;
            // The length is trimmed down to whole blocks: a 1001-byte chunk with blockAlign 4
            // keeps 1000 bytes.
            n -= n % clip->format.blockAlign;
            clip->data.assign(bytes + body, bytes + body + n);
            return true;
        }
        // An unknown chunk running past the end ends the walk, and the error then reports which
        // required chunk was never found.
        if (length > available) break;
        // Odd-length chunks carry one pad byte: a 5-byte chunk at 12 puts the next header at
        // 12+8+5+1 = 26.
        pos = body + static_cast<size_t>(length) + (length & 1);  // chunks are word aligned
    }
    *error = haveFormat ? "no sound data" : "no format chunk";
    return false;
}

std::vector<uint8_t> BuildWav(const WaveFormat& format, const uint8_t* samples, size_t bytes) {
    // The sizes are 32-bit fields: a larger clip cannot be one file.
    if (bytes > UINT32_MAX - 36) return {};
    // The 44-byte header is stored into place (appending it piece by piece trips GCC 12's
    // -Wstringop-overflow at -O3).
    std::vector<uint8_t> out(44 + bytes);
    uint8_t* p = out.data();
    std::memcpy(p, "RIFF", 4);
    // 36 counts "WAVE" (4), the fmt header and body (8+16) and the data header (8).
    StoreLe32(p + 4, static_cast<uint32_t>(bytes + 36));
    std::memcpy(p + 8, "WAVEfmt ", 8);
    StoreLe32(p + 16, 16);
    StoreLe16(p + 20, format.formatTag);
    StoreLe16(p + 22, format.channels);
    StoreLe32(p + 24, format.samplesPerSec);
    StoreLe32(p + 28, format.avgBytesPerSec);
    StoreLe16(p + 32, format.blockAlign);
    StoreLe16(p + 34, format.bitsPerSample);
    std::memcpy(p + 36, "data", 4);
    StoreLe32(p + 40, static_cast<uint32_t>(bytes));
    // The check skips the copy when there are no samples, where `samples` may be null.
    if (bytes > 0) std::memcpy(p + 44, samples, bytes);
    return out;
}

bool ReadWavFile(const std::string& path, WavClip* clip, std::string* error, size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat st {};
    // The type and size are checked before any allocation, so a device node or an oversized file
    // is refused without being read.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > maxBytes) {
        ::close(fd);
        *error = path + " is not a sound file of a usable size";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        // An interrupted read is retried; end of file or an error stops the loop, and only the
        // `got` bytes are parsed.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    ::close(fd);
    return ParseWav(bytes.data(), got, clip, error);
}

}  // namespace plat
