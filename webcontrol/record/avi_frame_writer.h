#pragma once
// What the AVI recorder writes its frames through: one file at a time, 320x240 frames of
// 24-bit bottom-up rows at 15 frames a second. The real one is the platform's video writer;
// tests give a stub.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace okarin {

inline constexpr int kAviWidth = 320;
inline constexpr int kAviHeight = 240;
inline constexpr size_t kAviFrameBytes = static_cast<size_t>(kAviWidth) * kAviHeight * 3;
inline constexpr int kAviRate = 15;
inline constexpr int kAviScale = 1;
inline constexpr int kAviQuality = 9000;
inline constexpr int kAviKeyFrameInterval = 15;
// The compressor the recordings ask for; the writer maps it to one it has.
inline constexpr char kAviCompressorCode[] = "CVID";

class AviFrameWriter {
public:
    virtual ~AviFrameWriter() = default;
    virtual bool Open(const std::string& path) = 0;
    virtual bool Write(const uint8_t* dib, size_t bytes) = 0;
    // Finishes the file; the frames written stay readable after a failed write.
    virtual bool Close() = 0;
    virtual std::string LastError() const = 0;
};

// The platform's video writer with the recording's stream settings.
std::unique_ptr<AviFrameWriter> MakeVideoFileWriter();

}  // namespace okarin
