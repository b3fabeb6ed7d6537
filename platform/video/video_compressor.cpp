/*
 * Lists the AVI encoders the writer can use and maps the programs' compressor settings onto them.
 * ListEncoders probes each libavcodec encoder that AviEncoder accepts by opening it once with the
 * default stream format. AviVideoEncoders keeps the sorted result for the whole process.
 * FindAviVideoEncoder and CompressorForCode look names and four-character codes up in that list.
 * QualityToQscale and QualityToRateFactor turn the 0..10000 quality into the quantizer settings
 * that OpenCodec gives the encoder.
 */
#include "platform/video/video_compressor.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

#include "platform/video/video_encoder_state.h"

namespace plat {

using namespace video_detail;

namespace {

// The encoders users look for first, in the order the list shows them.
constexpr std::array<std::string_view, 10> kCommonFirst = {
    "mjpeg", "mpeg4", "libxvid", "libx264", "ffv1", "huffyuv", "ffvhuff", "utvideo", "magicyuv", "rawvideo"};

int CommonRank(std::string_view name) {
    // A name not in the table ranks 10, the table's size, so it sorts after every common one.
    auto it = std::find(kCommonFirst.begin(), kCommonFirst.end(), name);
    return static_cast<int>(it - kCommonFirst.begin());
}

std::vector<VideoEncoderInfo> ListEncoders() {
    QuietLibav();
    std::vector<VideoEncoderInfo> list;
    void* it = nullptr;
    while (const AVCodec* codec = av_codec_iterate(&it)) {
        // AviEncoder already rejects what an AVI file cannot hold or the converter cannot feed.
        // The test opening below catches what fails only inside avcodec_open2.
        if (!av_codec_is_encoder(codec) || !AviEncoder(codec->name)) continue;
        // Only what really opens for the programs' pictures is offered; an encoder that needs
        // other sizes or settings would only fail when the user starts writing.
        std::string error;
        // VideoCompressor{codec->name} sets only the encoder; the quality and key-frame interval
        // keep their defaults.
        AVCodecContext* c = OpenCodec(codec, VideoStreamFormat{}, VideoCompressor{codec->name}, error);
        if (!c) continue;
        avcodec_free_context(&c);
        VideoEncoderInfo info;
        info.encoder = codec->name;
        info.lossless = codec->id == AV_CODEC_ID_RAWVIDEO || IsLossless(codec);
        info.description = codec->id == AV_CODEC_ID_RAWVIDEO ? std::string("Uncompressed frames")
                                                             : std::string(codec->long_name ? codec->long_name : codec->name);
        // E.g. "Uncompressed frames (rawvideo)", so two encoders sharing a long name still read
        // apart.
        info.description += " (" + info.encoder + ")";
        list.push_back(std::move(info));
    }
    // The sort is stable, so full ties keep libavcodec's order.
    std::stable_sort(list.begin(), list.end(), [](const VideoEncoderInfo& a, const VideoEncoderInfo& b) {
        const int ra = CommonRank(a.encoder), rb = CommonRank(b.encoder);
        if (ra != rb) return ra < rb;
        return a.description < b.description;
    });
    return list;
}

uint32_t FourCc(std::string_view code) {
    uint32_t tag = 0;
    // Packs the first four characters, upper-cased and padded with spaces, the first one into the
    // lowest byte. So "dib" and "DIB " give the same tag, and codes match regardless of case or
    // trailing spaces.
    for (size_t i = 0; i < 4; ++i) {
        const unsigned char ch = i < code.size() ? static_cast<unsigned char>(code[i]) : ' ';
        tag |= static_cast<uint32_t>(std::toupper(ch)) << (8 * i);
    }
    return tag;
}

}  // namespace

const std::vector<VideoEncoderInfo>& AviVideoEncoders() {
    // A function-local static: it is built once, at the first call, even with several threads. The
    // reference, and the pointers FindAviVideoEncoder returns, stay valid for the rest of the
    // process.
    static const std::vector<VideoEncoderInfo> list = ListEncoders();
    return list;
}

const VideoEncoderInfo* FindAviVideoEncoder(std::string_view encoder) {
    for (const VideoEncoderInfo& info : AviVideoEncoders())
        if (info.encoder == encoder) return &info;
    return nullptr;
}

VideoCompressor CompressorForCode(std::string_view fourcc, int quality, int keyFrameInterval) {
    VideoCompressor c;
    c.quality = std::clamp(quality, 0, kMaxVideoQuality);
    c.keyFrameInterval = std::max(1, keyFrameInterval);
    const uint32_t tag = FourCc(fourcc);
    if (tag == FourCc("DIB ") || tag == FourCc("RGB ")) {
        c.encoder = "rawvideo";
        return c;
    }
    // Cinepak and other codes of compressors we do not offer are written as Motion JPEG.
    c.encoder = "mjpeg";
    if (tag == FourCc("CVID")) return c;
    // The table list ends with null. A code libavformat does not know yields AV_CODEC_ID_NONE,
    // which matches no encoder and leaves Motion JPEG.
    const AVCodecTag* const tables[] = {avformat_get_riff_video_tags(), nullptr};
    const AVCodecID id = av_codec_get_id(tables, tag);
    // The first listed encoder of that codec wins, so the common-first order decides between
    // encoders of one codec, e.g. mpeg4 before libxvid.
    for (const VideoEncoderInfo& info : AviVideoEncoders()) {
        const AVCodec* codec = avcodec_find_encoder_by_name(info.encoder.c_str());
        if (id != AV_CODEC_ID_NONE && codec && codec->id == id) {
            c.encoder = info.encoder;
            break;
        }
    }
    return c;
}

int QualityToQscale(int quality) {
    const double percent = std::clamp(quality, 0, kMaxVideoQuality) / 100.0;
    if (percent <= 0) return 31;
    // Worked: quality 7500 is 75 %, so the scale is 200 - 150 = 50; times 0.145 gives 7.25, so
    // qscale 7. Quality 2500 is 25 %, scale 200, qscale 29. Quality 10000 gives 0, which is raised
    // to 1.
    const double scalePercent = percent < 50 ? 5000.0 / percent : 200.0 - 2.0 * percent;
    // JPEG's standard luminance table at 100 % has about 14.5 times the mean step of the
    // MPEG intra matrix at quantizer scale 1.
    return std::clamp(static_cast<int>(std::lround(scalePercent * 0.145)), 1, 31);
}

double QualityToRateFactor(int quality) {
    // log2 turns each doubling of the quantizer scale into 6 rate-factor steps: qscale 1 gives 10,
    // 7 about 26.8, and 31 about 39.7.
    return 10.0 + 6.0 * std::log2(static_cast<double>(QualityToQscale(quality)));
}

}  // namespace plat
