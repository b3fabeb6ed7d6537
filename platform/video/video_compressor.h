#pragma once
// A compressor for the video writer: one of the encoders of the installed libavcodec that an
// AVI file can hold, with a quality and a key-frame interval.
//
// Quality runs from 0 (smallest file) to 10000 (best picture), the scale the compressor
// settings of the programs use. It is turned into the encoder's own quantizer through the
// curve JPEG's quality percent follows, so quality 7500 looks like a JPEG of quality 75.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

struct VideoCompressor {
    std::string encoder = "mjpeg";  // libavcodec encoder name
    int quality = 7500;             // 0..10000
    int keyFrameInterval = 15;      // a key frame at least every this many frames (1: all)
};

struct VideoEncoderInfo {
    std::string encoder;      // libavcodec encoder name
    std::string description;  // what the user reads in the list
    bool lossless = false;    // every frame comes back exactly (uncompressed frames included)
};

inline constexpr int kMaxVideoQuality = 10000;
inline constexpr int kMaxKeyFrameInterval = 1000;

// The encoders of the installed libavcodec that an AVI file can hold and that open for a
// 640x480 picture from 24-bit frames, the common ones first (Motion JPEG, MPEG-4 Part 2,
// H.264, the lossless ones, uncompressed frames), then the others by description.
// Worked out once per process.
const std::vector<VideoEncoderInfo>& AviVideoEncoders();
// Null when `encoder` is not in the list.
const VideoEncoderInfo* FindAviVideoEncoder(std::string_view encoder);

// A compressor named by its four-character code with the quality and key-frame interval it
// was asked for. Codes without an encoder here ("CVID" among them) get Motion JPEG at that
// quality; "DIB " and "RGB " mean uncompressed frames.
VideoCompressor CompressorForCode(std::string_view fourcc, int quality, int keyFrameInterval);

// Quality 0..10000 as an MPEG-style quantizer scale 1 (finest) .. 31, through the JPEG
// quality curve (percent p: scale 5000/p below 50, 200-2p from 50).
int QualityToQscale(int quality);
// The same quality as an H.264-style rate factor (0 finest .. 51); the quantizer step of
// those doubles every 6 steps where the MPEG-style scale doubles.
double QualityToRateFactor(int quality);

}  // namespace plat
