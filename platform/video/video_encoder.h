#pragma once
// One compressor of the installed libavcodec turning 24-bit frames (see video_writer.h for
// their layout) into compressed packets, without a file. The video writer puts its packets
// into the AVI file; on its own it measures what the compression alone costs.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/video/video_compressor.h"

namespace plat {

enum class RowOrder { BottomUp, TopDown };

struct VideoStreamFormat {
    int width = 640;
    int height = 480;
    // Frames per second = rate / scale.
    int rate = 10;
    int scale = 1;
};

// The largest frame side accepted; larger ones are refused rather than allocated.
inline constexpr int kMaxVideoSide = 8192;

class VideoEncoder {
public:
    // One compressed packet: its bytes and whether a decoder can start there.
    using PacketSink = std::function<bool(const uint8_t* data, size_t size, bool keyFrame)>;

    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder&) = delete;
    VideoEncoder& operator=(const VideoEncoder&) = delete;

    // False when the format is out of range or the encoder is unknown, does not fit an AVI
    // file or will not open with these settings.
    bool Open(const VideoStreamFormat& format, const VideoCompressor& compressor);
    // Compresses one frame of width x height x 3 bytes; `sink` gets the packets that come
    // out (an encoder that looks ahead gives them later). False when not open, the size is
    // wrong, the encoder fails or `sink` returned false.
    bool Encode(const uint8_t* pixels, size_t bytes, RowOrder rows, const PacketSink& sink);
    // Gives the packets still held back; the encoder takes no more frames afterwards.
    bool Flush(const PacketSink& sink);
    void Close();

    bool IsOpen() const;
    const std::string& LastError() const;

    struct State;
    // For the writer, which needs the codec's parameters and packets as they are.
    State& state() { return *state_; }

private:
    std::unique_ptr<State> state_;
};

}  // namespace plat
