/*
 * Opens a libavcodec encoder for AVI video and feeds it 24-bit BGR frames. The video_detail
 * helpers pick and vet the encoder (AviEncoder, EncoderPixelFormat). OpenCodec opens it with the
 * size, rate and quality taken from a VideoCompressor. VideoEncoder::State owns the codec context,
 * the swscale converter, one reused frame and one reused packet. Calls go Open, then Encode for
 * each frame, then Flush once to drain delayed packets; Close or another Open releases everything.
 * Each failure leaves its reason in the state's error text, which LastError returns.
 */
#include "platform/video/video_encoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/video/video_encoder_state.h"

namespace plat::video_detail {

std::string AvErrorText(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

void QuietLibav() {
    static std::once_flag once;
    // Silences libav's logging for the whole process, once, even when several threads arrive
    // together.
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

namespace {

bool FitsAvi(AVCodecID id) {
    // The AVI output format is looked up once and kept. avformat_query_codec answers 1 only when
    // that container can store the codec.
    static const AVOutputFormat* avi = av_guess_format("avi", nullptr, nullptr);
    return avi && avformat_query_codec(avi, id, FF_COMPLIANCE_NORMAL) == 1;
}

// Formats of the encoder that the converter can write, in the encoder's order.
std::vector<AVPixelFormat> ConvertibleFormats(const AVCodec* codec) {
    std::vector<AVPixelFormat> formats;
    if (!codec->pix_fmts) return formats;
    for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(*f);
        // Hardware-frame formats, and formats swscale cannot write, are left out, because every
        // frame passes through the converter.
        if (d && !(d->flags & AV_PIX_FMT_FLAG_HWACCEL) && sws_isSupportedOutput(*f)) formats.push_back(*f);
    }
    return formats;
}

}  // namespace

bool IsLossless(const AVCodec* codec) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(codec->id);
    // A descriptor that marks a codec as both lossless and lossy counts as lossy here, so the
    // quality controls stay on for it.
    return d && (d->props & AV_CODEC_PROP_LOSSLESS) && !(d->props & AV_CODEC_PROP_LOSSY);
}

AVPixelFormat EncoderPixelFormat(const AVCodec* codec) {
    // Uncompressed frames keep the caller's bytes as they are.
    if (codec->id == AV_CODEC_ID_RAWVIDEO) return AV_PIX_FMT_BGR24;
    std::vector<AVPixelFormat> formats = ConvertibleFormats(codec);
    if (formats.empty()) return AV_PIX_FMT_NONE;
    // Lossy encoders take 4:2:0 when they offer it, in whichever of its two ranges the encoder
    // lists first.
    if (!IsLossless(codec)) {
        for (AVPixelFormat f : formats)
            if (f == AV_PIX_FMT_YUV420P || f == AV_PIX_FMT_YUVJ420P) return f;
    }
    // avcodec_find_best_pix_fmt_of_list reads up to an AV_PIX_FMT_NONE end mark and picks the
    // format that loses least from BGR24 without alpha. Lossless encoders always get here, so they
    // keep as much of the 24-bit picture as their formats allow.
    formats.push_back(AV_PIX_FMT_NONE);
    return avcodec_find_best_pix_fmt_of_list(formats.data(), AV_PIX_FMT_BGR24, 0, nullptr);
}

const AVCodec* AviEncoder(std::string_view name) {
    const AVCodec* codec = avcodec_find_encoder_by_name(std::string(name).c_str());
    if (!codec || codec->type != AVMEDIA_TYPE_VIDEO) return nullptr;
    // Experimental encoders and hardware ones are refused outright.
    if (codec->capabilities & (AV_CODEC_CAP_EXPERIMENTAL | AV_CODEC_CAP_HARDWARE)) return nullptr;
    // Of the encoders in outside libraries only those known to open quickly and end cleanly
    // for one picture: others start dozens of threads per opening or wait on devices.
    if (codec->wrapper_name && name != "libx264" && name != "libxvid") return nullptr;
    // These two checks come last. A codec with no format the converter can write could never take
    // a frame.
    if (!FitsAvi(codec->id) || EncoderPixelFormat(codec) == AV_PIX_FMT_NONE) return nullptr;
    return codec;
}

AVCodecContext* OpenCodec(const AVCodec* codec, const VideoStreamFormat& format,
                          const VideoCompressor& compressor, std::string& error) {
    QuietLibav();
    AVCodecContext* c = avcodec_alloc_context3(codec);
    if (!c) {
        error = "out of memory";
        return nullptr;
    }
    c->width = format.width;
    c->height = format.height;
    // time_base is the inverse of the frame rate, and nextPts counts frames, so one pts step is
    // one frame: rate 30000 with scale 1001 gives time_base 1001/30000.
    c->time_base = AVRational{format.scale, format.rate};
    c->framerate = AVRational{format.rate, format.scale};
    c->pix_fmt = EncoderPixelFormat(codec);
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(c->pix_fmt);
    // The yuvj formats are full range. The range is set here and copied onto the frame in Open.
    if (d && std::string_view(d->name).starts_with("yuvj")) c->color_range = AVCOL_RANGE_JPEG;
    // gop_size is the longest run between key frames; 0 or less is taken as 1, which makes every
    // frame a key frame.
    c->gop_size = std::max(1, compressor.keyFrameInterval);
    // Frames go into the file in the order they come, one packet each.
    c->max_b_frames = 0;
    // One thread per encoder: ListEncoders opens every candidate once, and a single thread means
    // no worker threads are started for that.
    c->thread_count = 1;
    const int quality = std::clamp(compressor.quality, 0, kMaxVideoQuality);
    // Encoders with a private crf option, as libx264 has, get a rate factor, about 26.8 for
    // quality 7500. The others run in fixed-quantizer mode with qscale 7 for 7500, given in the
    // lambda units global_quality expects.
    if (av_opt_find(c->priv_data, "crf", nullptr, 0, 0)) {
        av_opt_set_double(c->priv_data, "crf", QualityToRateFactor(quality), 0);
    } else {
        c->flags |= AV_CODEC_FLAG_QSCALE;
        c->global_quality = FF_QP2LAMBDA * QualityToQscale(quality);
    }
    const int r = avcodec_open2(c, codec, nullptr);
    if (r < 0) {
        // On failure the context is freed here and `error` gets the reason. On success the caller
        // owns the context and frees it with avcodec_free_context.
        error = std::string("the compressor ") + codec->name + " does not open: " + AvErrorText(r);
        avcodec_free_context(&c);
        return nullptr;
    }
    return c;
}

}  // namespace plat::video_detail

namespace plat {

using namespace video_detail;

VideoEncoder::State::~State() { Release(); }

void VideoEncoder::State::Release() {
    // The libav free functions take the pointer's address and null it; sws_freeContext does not,
    // hence the reset by hand. Resetting nextPts and flushed lets a later Open start again at pts
    // 0.
    avcodec_free_context(&codec);
    sws_freeContext(convert);
    convert = nullptr;
    av_frame_free(&frame);
    av_packet_free(&packet);
    nextPts = 0;
    flushed = false;
}

bool VideoEncoder::State::Send(const AVFrame* f, const std::function<bool(AVPacket*)>& sink) {
    // A null frame puts the encoder into draining, after which it takes no more frames.
    int r = avcodec_send_frame(codec, f);
    if (r < 0) {
        error = "the compressor refused a frame: " + AvErrorText(r);
        return false;
    }
    for (;;) {
        r = avcodec_receive_packet(codec, packet);
        // EAGAIN means the encoder wants the next frame, and EOF means draining is done; either
        // one ends this round with success.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) {
            error = "the compressor failed: " + AvErrorText(r);
            return false;
        }
        // The packet is unreferenced as soon as the sink returns, so a sink must copy any bytes it
        // keeps. A refusal ends the loop here, before the encoder's remaining packets are fetched.
        const bool taken = sink(packet);
        av_packet_unref(packet);
        if (!taken) return false;
    }
}

bool VideoEncoder::State::SendPixels(const uint8_t* pixels, size_t bytes, RowOrder rows,
                                     const std::function<bool(AVPacket*)>& sink) {
    if (!codec || flushed) {
        error = "the compressor is not open";
        return false;
    }
    const int stride = format.width * 3;
    // Rows must be exactly width*3 bytes with no padding: a 640x480 frame needs 921600 bytes.
    if (!pixels || bytes != static_cast<size_t>(stride) * static_cast<size_t>(format.height)) {
        error = "a frame of the wrong size";
        return false;
    }
    // The encoder may still hold a reference to the last frame's buffers. This gives the frame
    // buffers of its own before they are overwritten.
    if (av_frame_make_writable(frame) < 0) {
        error = "out of memory";
        return false;
    }
    // Bottom-up rows are read from the last row of the buffer upwards.
    const uint8_t* top = rows == RowOrder::BottomUp ? pixels + static_cast<size_t>(stride) * (format.height - 1) : pixels;
    // With 480 rows of 1920 bytes, reading starts 479 rows in, and the negative stride walks back
    // up to the buffer's first row.
    const int srcStride[1] = {rows == RowOrder::BottomUp ? -stride : stride};
    sws_scale(convert, &top, srcStride, 0, format.height, frame->data, frame->linesize);
    frame->pts = nextPts++;
    // For fixed-quantizer encoders this passes the qscale on with each frame; in crf mode
    // global_quality stays 0.
    frame->quality = codec->global_quality;
    return Send(frame, sink);
}

// state_ is created here and never replaced, so every method can dereference it.
VideoEncoder::VideoEncoder() : state_(std::make_unique<State>()) {}
VideoEncoder::~VideoEncoder() = default;

bool VideoEncoder::Open(const VideoStreamFormat& format, const VideoCompressor& compressor) {
    // Reopening drops the encoder that was open, along with any packets it still held; Flush it
    // first to get them.
    Close();
    State& s = *state_;
    s.error.clear();
    // kMaxVideoSide bounds each side before anything is allocated. Rate and scale must be positive
    // because they form the time base.
    if (format.width <= 0 || format.height <= 0 || format.width > kMaxVideoSide || format.height > kMaxVideoSide ||
        format.rate <= 0 || format.scale <= 0) {
        s.error = "a frame size or rate out of range";
        return false;
    }
    // The same vetting the list uses, so any encoder name the list would not offer fails here with
    // a message.
    const AVCodec* codec = AviEncoder(compressor.encoder);
    if (!codec) {
        s.error = "no compressor " + compressor.encoder + " for AVI files";
        return false;
    }
    s.format = format;
    s.codec = OpenCodec(codec, format, compressor, s.error);
    if (!s.codec) return false;
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    // The frame needs its format, size and range before av_frame_get_buffer below can allocate its
    // planes.
    if (s.frame) {
        s.frame->format = s.codec->pix_fmt;
        s.frame->width = format.width;
        s.frame->height = format.height;
        s.frame->color_range = s.codec->color_range;
    }
    // Equal sizes: the converter only changes the picture format, so the method matters
    // only for chroma; bicubic matches what picture programs do.
    s.convert = sws_getContext(format.width, format.height, AV_PIX_FMT_BGR24, format.width, format.height,
                               s.codec->pix_fmt, SWS_BICUBIC | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr,
                               nullptr, nullptr);
    // Thanks to the short-circuit, av_frame_get_buffer runs only when the three allocations
    // worked. Release frees whatever half-built state there is.
    if (!s.frame || !s.packet || !s.convert || av_frame_get_buffer(s.frame, 0) < 0) {
        s.error = "out of memory";
        s.Release();
        return false;
    }
    return true;
}

bool VideoEncoder::Encode(const uint8_t* pixels, size_t bytes, RowOrder rows, const PacketSink& sink) {
    // Adapts libav's packet to the sink's bytes, size and key-frame flag; the bytes are valid only
    // during the call.
    return state_->SendPixels(pixels, bytes, rows, [&](AVPacket* p) {
        return sink(p->data, static_cast<size_t>(p->size), (p->flags & AV_PKT_FLAG_KEY) != 0);
    });
}

bool VideoEncoder::Flush(const PacketSink& sink) {
    State& s = *state_;
    if (!s.codec) {
        s.error = "the compressor is not open";
        return false;
    }
    // A second Flush returns true and sends nothing. flushed is set before draining, so after a
    // Flush, Encode refuses frames until the next Open.
    if (s.flushed) return true;
    s.flushed = true;
    return s.Send(nullptr, [&](AVPacket* p) {
        return sink(p->data, static_cast<size_t>(p->size), (p->flags & AV_PKT_FLAG_KEY) != 0);
    });
}

void VideoEncoder::Close() { state_->Release(); }
// Only a successful Open leaves codec set; Close and a failed Open leave it null.
bool VideoEncoder::IsOpen() const { return state_->codec != nullptr; }
// The text of the last failure: Open clears it, and later successes leave it as it was.
const std::string& VideoEncoder::LastError() const { return state_->error; }

}  // namespace plat
