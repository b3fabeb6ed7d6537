// The client's gathering of TCP 912 replies: bytes from a hostile server, in pieces of any
// size, for a channel the second byte picks. A reply the gatherer takes must keep what it
// checked: N within the buffer, the asked channel, a frame of exactly N bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/asked_reply.h"
#include "lib/protocol/video_reply_gatherer.h"

using video_protocol::ReplyGatherer;

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<FuzzSeed> seeds;
    for (int32_t length : {0, 40}) {
        std::vector<uint8_t> reply(video_protocol::kHeadBytes + static_cast<size_t>(length) + video_protocol::kTrailBytes);
        video_protocol::ReplyHead head;
        head.imageFlag = length > 0 ? 1 : 0;
        head.name = "Gate";
        head.header.dataBytes = length;
        head.channel = 3;
        head.length = length;
        const size_t n = video_protocol::WriteReply(reply.data(), reply.size(), head);
        reply.resize(n);
        seeds.push_back(AskedReplySeed(3, reply));
    }
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return GatherAskedReply<ReplyGatherer>(data, size, [](const ReplyGatherer& gatherer, int32_t asked) {
        const auto& head = gatherer.Head();
        if (head.channel != asked || head.length < 0 ||
            static_cast<size_t>(head.length) > video_protocol::kMaxCodedBytes ||
            gatherer.Frame().size() != static_cast<size_t>(head.length))
            std::abort();
    });
}
