#pragma once
// Inside the video library only: the libavcodec side of the encoder, shared by the encoder,
// the encoder list and the writer. Nothing outside platform/video includes this header, so
// no other target sees a libav type or links libav.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libswscale/swscale.h>
}

#include <functional>
#include <string>
#include <string_view>

#include "platform/video/video_encoder.h"

namespace plat::video_detail {

std::string AvErrorText(int code);
// Quiets libav's own console messages once per process; failures reach the callers as
// texts instead.
void QuietLibav();

// The video encoder of that name when it is a software encoder, not experimental, whose
// codec an AVI file can hold and which takes a picture format we can convert 24-bit frames
// to; null otherwise.
const AVCodec* AviEncoder(std::string_view name);
bool IsLossless(const AVCodec* codec);
// The picture format the encoder gets: 4:2:0 for lossy encoders that offer it (what
// players expect), otherwise the offered format closest to 24-bit RGB.
AVPixelFormat EncoderPixelFormat(const AVCodec* codec);
// An opened codec context; null with `error` set on failure.
AVCodecContext* OpenCodec(const AVCodec* codec, const VideoStreamFormat& format,
                          const VideoCompressor& compressor, std::string& error);

}  // namespace plat::video_detail

namespace plat {

struct VideoEncoder::State {
    ~State();
    void Release();
    // Sends `frame` (null: end of stream) and hands every packet that comes out to `sink`.
    bool Send(const AVFrame* frame, const std::function<bool(AVPacket*)>& sink);
    // Converts and sends one frame of the caller's pixels.
    bool SendPixels(const uint8_t* pixels, size_t bytes, RowOrder rows,
                    const std::function<bool(AVPacket*)>& sink);

    VideoStreamFormat format;
    AVCodecContext* codec = nullptr;
    SwsContext* convert = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    int64_t nextPts = 0;
    bool flushed = false;
    std::string error;
};

}  // namespace plat
