#pragma once
// Replies of the servers laid out from the wire layouts, for the viewer's tests.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "platform/base/little_endian.h"

namespace okarin_test {

inline void Put32(std::vector<uint8_t>& b, size_t at, int32_t v) { plat::StoreLe32(b.data() + at, static_cast<uint32_t>(v)); }

// A real key frame of a flat grey picture: its header and coded bytes.
struct CodedFrame {
    FrameCodecHeader header{};
    std::vector<uint8_t> data;
};
inline CodedFrame GreyKeyFrame(uint8_t level = 0x80) {
    CBlockFrameCodec codec;
    std::vector<uint8_t> picture(230400, level), out(230400);
    CodedFrame f;
    int bytes = 0;
    codec.Encode(&f.header, picture.data(), out.data(), static_cast<int>(out.size()), &bytes);
    f.data.assign(out.begin(), out.begin() + bytes);
    return f;
}

// A TCP 912 reply: head (image flag 0, alarm flag 4, name field 8..71, time 72, frame header
// 88, channel 252, N 256), N coded bytes, 3 trailing bytes.
inline std::vector<uint8_t> VideoReply(int32_t channel, const CodedFrame* frame, const std::string& name = "Gate",
                                       int32_t alarm = 0) {
    const size_t n = frame ? frame->data.size() : 0;
    std::vector<uint8_t> b(260 + n + 3, 0);
    Put32(b, 0, frame ? 1 : 0);
    Put32(b, 4, alarm);
    std::memcpy(b.data() + 8, name.data(), std::min<size_t>(name.size(), 63));
    const uint16_t time[8] = {2026, 12, 2, 15, 10, 11, 12, 0};
    std::memcpy(b.data() + 72, time, sizeof time);
    if (frame) {
        std::memcpy(b.data() + 88, &frame->header, sizeof frame->header);
        std::memcpy(b.data() + 260, frame->data.data(), n);
    }
    Put32(b, 252, channel);
    Put32(b, 256, static_cast<int32_t>(n));
    return b;
}

// A TCP 914 reply: int32 N, N bytes of GSM data, 3 trailing bytes.
inline std::vector<uint8_t> AudioReply(const std::vector<uint8_t>& gsm, int32_t n) {
    std::vector<uint8_t> b(4 + gsm.size() + 3, 0xEE);
    Put32(b, 0, n);
    if (!gsm.empty()) std::memcpy(b.data() + 4, gsm.data(), gsm.size());
    return b;
}
inline std::vector<uint8_t> AudioReply(const std::vector<uint8_t>& gsm) {
    return AudioReply(gsm, static_cast<int32_t>(gsm.size()));
}

// A catalogue reply: int32 total length, then the text without terminator.
inline std::vector<uint8_t> Catalogue(const std::string& text) {
    std::vector<uint8_t> b(4 + text.size());
    Put32(b, 0, static_cast<int32_t>(b.size()));
    std::memcpy(b.data() + 4, text.data(), text.size());
    return b;
}

}  // namespace okarin_test
