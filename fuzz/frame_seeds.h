#pragma once
// Pictures and coded frames for the seeds of the targets that read video: a gradient with a
// square that moves, coded by our own codecs.
#include <cstdint>
#include <vector>

#include "lib/codec/frame_codec_header.h"

// Picture `n` (320x240, 3 bytes a pixel, 230,400 bytes).
std::vector<uint8_t> ScenePicture(int n);

struct CodedFrame {
    FrameCodecHeader header{};
    std::vector<uint8_t> data;
};
// `count` frames of the scene through the block frame codec at `quality`: a key frame, then
// delta frames.
std::vector<CodedFrame> CodedScene(int count, int quality);
// A whole JPEG picture of `width` x `height` at `quality`.
std::vector<uint8_t> JpegPicture(int width, int height, int quality);
