// What a modem and the far end of a data call send: the packet stream of the modem link,
// fed in pieces over time to the receiver that finds, checks and reassembles packets. Small
// bounds, so that the fuzzer reaches every limit; none may ever be passed.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/pieces.h"
#include "fuzz/seed_writer.h"
#include "platform/modem/modem_packet.h"
#include "platform/modem/packet_receiver.h"

namespace {

plat::ModemPacketReceiver::Limits SmallLimits() {
    plat::ModemPacketReceiver::Limits limits;
    limits.streamBytes = 4096;
    limits.maxMessages = 4;
    limits.maxReassemblyBytes = 8192;
    limits.expireMs = 5000;
    limits.rememberedIds = 16;
    return limits;
}

}  // namespace

std::vector<FuzzSeed> FuzzSeeds() {
    std::vector<uint8_t> message(1500);
    for (size_t i = 0; i < message.size(); ++i) message[i] = static_cast<uint8_t>(i * 13);
    FuzzSeed stream = {64};
    for (int id : {7, 8}) {
        const auto packets = plat::BuildDataPackets(message.data(), message.size() - id * 100, 2, id, 1, plat::kPacketDataAck);
        for (const auto& p : packets) stream.insert(stream.end(), p.begin(), p.end());
    }
    const auto ack = plat::BuildControlPacket(plat::kPacketAck, 2, 5, 0);
    const auto resend = plat::BuildControlPacket(plat::kPacketResend, 1, 3, 2);
    FuzzSeed control = {200};
    control.insert(control.end(), ack.begin(), ack.end());
    control.insert(control.end(), resend.begin(), resend.end());
    return {stream, control};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const plat::ModemPacketReceiver::Limits limits = SmallLimits();
    plat::ModemPacketReceiver receiver(limits);
    plat::Tick now = 1000;
    size_t fed = 0, outside = 0;
    FeedInPieces(data, size, [&](const uint8_t* p, size_t n) {
        plat::ReceiverOutput out;
        receiver.Feed(p, n, now, out);
        // Each piece a second later: unfinished messages expire along the way.
        now += 1000;
        receiver.Expire(now);
        if (receiver.BufferedBytes() > limits.streamBytes || receiver.MessagesInReassembly() > limits.maxMessages ||
            receiver.ReassemblyBytes() > limits.maxReassemblyBytes)
            std::abort();
        for (const plat::LinkMessage& m : out.messages)
            if (m.bytes.empty() || m.bytes.size() > plat::kMaxLinkMessageBytes) std::abort();
        // Bytes between packets are handed on once: never more than came in.
        fed += n;
        outside += out.outside.size();
        if (outside > fed) std::abort();
        return true;
    });
    return 0;
}
