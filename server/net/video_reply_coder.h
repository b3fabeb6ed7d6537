#pragma once
// The coding half of one video connection: its eighteen coders (key interval 32, quality
// 50), each made on the channel's first served request, and the reply buffer. One request
// at a time, on any one thread.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "lib/codec/block_frame_codec.h"

class CRemoteVideoSource;

class CVideoReplyCoder {
public:
    static constexpr int kKeyInterval = 32;
    static constexpr int kQuality = 50;

    CVideoReplyCoder();
    ~CVideoReplyCoder();
    CVideoReplyCoder(const CVideoReplyCoder&) = delete;
    CVideoReplyCoder& operator=(const CVideoReplyCoder&) = delete;

    // Codes the current picture of served channel `index` (0-15 or 17) into the reply
    // buffer; returns the reply's size. A picture that cannot be coded gives the reply
    // without a frame (image flag 0, N 0) for that index.
    size_t CodeReply(const CRemoteVideoSource& source, int index, int tick);
    const uint8_t* Reply() const { return reply_.get(); }
    // Coders made so far (for tests of what a connection allocates).
    int CoderCount() const;

private:
    CBlockFrameCodec& CoderFor(int index);

    std::array<std::unique_ptr<CBlockFrameCodec>, 18> coders_;
    std::unique_ptr<uint8_t[]> reply_;
};
