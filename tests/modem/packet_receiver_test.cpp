#include <gtest/gtest.h>

#include <random>

#include "packet_bytes.h"
#include "platform/modem/modem_packet.h"
#include "platform/modem/packet_receiver.h"

using namespace plat;

namespace {

// The fragments of `message` as RawPackets (541 payload bytes in each but the last).
std::vector<RawPacket> Fragments(const std::vector<uint8_t>& message, int channel, int id, uint8_t kind = 1) {
    std::vector<RawPacket> out;
    const int count = static_cast<int>((message.size() + 540) / 541);
    for (int i = 0; i < count; ++i) {
        RawPacket p;
        p.channel = channel;
        p.id = id;
        p.count = count;
        p.index = i;
        p.kind = kind;
        const size_t from = static_cast<size_t>(i) * 541;
        p.payload.assign(message.begin() + from, message.begin() + std::min(message.size(), from + 541));
        out.push_back(p);
    }
    return out;
}

void FeedAll(ModemPacketReceiver& r, const std::vector<uint8_t>& bytes, ReceiverOutput& out, Tick now = 1000) {
    r.Feed(bytes.data(), bytes.size(), now, out);
}

}  // namespace

TEST(ModemPacket, WriterFollowsTheByteLayout) {
    struct Case {
        size_t size;
        std::vector<size_t> payloads;
    };
    const Case cases[] = {{1, {1}}, {541, {541}}, {542, {541, 1}}, {1623, {541, 541, 541}}, {0, {}}};
    for (const Case& c : cases) {
        const auto message = Pattern(c.size, 3);
        const auto packets = BuildDataPackets(message.data(), message.size(), 2, 77, 1, kPacketDataAck);
        ASSERT_EQ(packets.size(), c.payloads.size()) << c.size;
        for (size_t i = 0; i < packets.size(); ++i) {
            RawPacket expected = Fragments(message, 2, 77)[i];
            EXPECT_EQ(packets[i], expected.Bytes()) << c.size << " fragment " << i;
            EXPECT_EQ(packets[i].size(), 35 + c.payloads[i]);
        }
    }
    RawPacket ack;
    ack.channel = 2, ack.id = 77, ack.index = 1, ack.kind = 3, ack.burst = 0;
    EXPECT_EQ(BuildControlPacket(kPacketAck, 2, 77, 1), ack.Bytes());
}

TEST(ModemPacketReceiver, ReassemblesAcknowledgesAndSkipsGarbage) {
    const auto message = Pattern(1500, 9);
    std::vector<uint8_t> stream = {'x', 'f', 'm', '1', 'f', 'm', 0, 0};
    for (const RawPacket& p : Fragments(message, 1, 5)) {
        const auto b = p.Bytes();
        stream.insert(stream.end(), b.begin(), b.end());
    }
    ModemPacketReceiver r;
    ReceiverOutput out;
    // Byte by byte: every split of a packet across reads.
    for (uint8_t b : stream) r.Feed(&b, 1, 1000, out);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].channel, 1);
    EXPECT_EQ(out.messages[0].bytes, message);
    ASSERT_EQ(out.replies.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        RawPacket ack;
        ack.id = 5, ack.index = i, ack.kind = 3, ack.burst = 0;
        EXPECT_EQ(out.replies[static_cast<size_t>(i)], ack.Bytes());
    }
    EXPECT_EQ(r.MessagesInReassembly(), 0u);
    EXPECT_EQ(r.BufferedBytes(), 0u);
}

// What lies between packets reaches the owner as it stands (a modem without a carrier signal
// reports the end of a call there); a packet's data never does, whatever text it holds. The
// bytes that may begin a packet wait for the rest; the others go at once, so a result code
// after the last packet is seen when it comes.
TEST(ModemPacketReceiver, HandsOnTheBytesBetweenPacketsAndNoneOfAPacket) {
    const std::string text = "\r\nNO CARRIER\r\n";
    const std::vector<uint8_t> result(text.begin(), text.end());
    std::vector<uint8_t> message = result;
    const auto pattern = Pattern(700, 3);
    message.insert(message.end(), pattern.begin(), pattern.end());
    message.insert(message.end(), result.begin(), result.end());
    const std::vector<uint8_t> noise = {'x', 'f', 'm', '1', 'f', 'm', 0, 'f'};
    std::vector<uint8_t> stream = noise;
    for (const RawPacket& p : Fragments(message, 1, 5)) {
        const auto b = p.Bytes();
        stream.insert(stream.end(), b.begin(), b.end());
    }
    stream.insert(stream.end(), result.begin(), result.end());
    std::vector<uint8_t> outside = noise;
    outside.insert(outside.end(), result.begin(), result.end());
    for (size_t piece : {stream.size(), size_t{1}, size_t{13}}) {
        SCOPED_TRACE(piece);
        ModemPacketReceiver r;
        ReceiverOutput out;
        for (size_t at = 0; at < stream.size(); at += piece)
            r.Feed(stream.data() + at, std::min(piece, stream.size() - at), 1000, out);
        ASSERT_EQ(out.messages.size(), 1u);
        EXPECT_EQ(out.messages[0].bytes, message);
        EXPECT_EQ(out.outside, outside);
        EXPECT_EQ(r.BufferedBytes(), 0u);
    }
    // A possible packet start at the end waits; once it proves none, it goes too.
    ModemPacketReceiver r;
    ReceiverOutput out;
    const std::vector<uint8_t> start = {'o', 'k', 'f', 'm', '1'};
    FeedAll(r, start, out);
    EXPECT_EQ(out.outside, (std::vector<uint8_t>{'o', 'k'}));
    EXPECT_EQ(r.BufferedBytes(), 3u);
    FeedAll(r, result, out);
    std::vector<uint8_t> all = start;
    all.insert(all.end(), result.begin(), result.end());
    EXPECT_EQ(out.outside, all);
    EXPECT_EQ(r.BufferedBytes(), 0u);
}

TEST(ModemPacketReceiver, RepeatedFragmentsAreAcknowledgedAndDeliveredOnce) {
    const auto message = Pattern(1100, 1);
    const auto frags = Fragments(message, 2, 40);
    ModemPacketReceiver r;
    ReceiverOutput out;
    FeedAll(r, frags[0].Bytes(), out);
    FeedAll(r, frags[0].Bytes(), out);  // duplicated on the way
    FeedAll(r, frags[2].Bytes(), out);
    FeedAll(r, frags[1].Bytes(), out);
    FeedAll(r, frags[1].Bytes(), out);  // our acknowledgement was lost: sent again after completion
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].bytes, message);
    EXPECT_EQ(out.replies.size(), 5u);  // every copy is acknowledged
    for (const auto& reply : out.replies) EXPECT_EQ(reply[32], kPacketAck);
    // A one-fragment message repeated after completion is still served once.
    ReceiverOutput again;
    const auto single = Fragments(Pattern(10, 4), 1, 41);
    FeedAll(r, single[0].Bytes(), again);
    FeedAll(r, single[0].Bytes(), again);
    EXPECT_EQ(again.messages.size(), 1u);
}

// Every damaged header field is refused before anything is copied, and the stream goes on
// with the packet after it.
TEST(ModemPacketReceiver, RefusesEveryFieldOutOfRangeAndRecovers) {
    const auto full = Pattern(541, 2);
    auto base = [&] {
        RawPacket p;
        p.channel = 1, p.id = 7, p.count = 2, p.index = 0, p.payload = full;
        return p;
    };
    struct Case {
        const char* what;
        RawPacket packet;
        bool resendRequest;  // refused data that asked for an acknowledgement
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, auto change, bool resend) {
        RawPacket p = base();
        change(p);
        cases.push_back({what, p, resend});
    };
    add("length 0", [](RawPacket& p) { p.length = 0; }, false);
    add("length 34", [](RawPacket& p) { p.length = 34; }, false);
    add("negative length", [](RawPacket& p) { p.length = -5; }, false);
    add("length 577", [](RawPacket& p) { p.length = 577; }, false);
    add("huge length", [](RawPacket& p) { p.length = 0x7FFFFFFF; }, false);
    add("kind 7", [](RawPacket& p) { p.kind = 7; }, false);
    add("negative index", [](RawPacket& p) { p.index = -1; }, true);
    add("index = count", [](RawPacket& p) { p.index = 2; }, true);
    add("negative channel", [](RawPacket& p) { p.channel = -1; }, true);
    add("channel 256", [](RawPacket& p) { p.channel = 256; }, true);
    add("count 0", [](RawPacket& p) { p.count = 0; }, true);
    add("negative count", [](RawPacket& p) { p.count = -3; }, true);
    add("count beyond any message", [](RawPacket& p) { p.count = 0x7FFFFFFF; }, true);
    add("id 0", [](RawPacket& p) { p.id = 0; }, true);
    add("id 10241", [](RawPacket& p) { p.id = 10241; }, true);
    add("short fragment before the last", [](RawPacket& p) { p.payload.resize(100); }, true);
    add("wrong check byte", [](RawPacket& p) { p.check = 0x12; }, true);
    add("empty last fragment", [](RawPacket& p) { p.count = 1; p.payload.clear(); }, true);

    const auto good = Pattern(300, 5);
    for (const Case& c : cases) {
        ModemPacketReceiver r;
        ReceiverOutput out;
        auto stream = c.packet.Bytes();
        RawPacket next;
        next.channel = 2, next.id = 8, next.payload = good;
        const auto tail = next.Bytes();
        stream.insert(stream.end(), tail.begin(), tail.end());
        FeedAll(r, stream, out);
        ASSERT_EQ(out.messages.size(), 1u) << c.what;
        EXPECT_EQ(out.messages[0].channel, 2) << c.what;
        EXPECT_EQ(out.messages[0].bytes, good) << c.what;
        EXPECT_EQ(r.MessagesInReassembly(), 0u) << c.what;
        EXPECT_GE(r.RefusedPackets(), 1u) << c.what;
        std::vector<std::vector<uint8_t>> resends;
        for (const auto& reply : out.replies)
            if (reply[32] == kPacketResend) resends.push_back(reply);
        ASSERT_EQ(resends.size(), c.resendRequest ? 1u : 0u) << c.what;
        if (!c.resendRequest) continue;
        // The request names the packet as it came, fields out of range included.
        RawPacket request;
        request.channel = c.packet.channel, request.id = c.packet.id, request.index = c.packet.index;
        request.kind = kPacketResend, request.burst = 0;
        EXPECT_EQ(resends[0], request.Bytes()) << c.what;
    }
}

// A message is delivered when its last fragment arrives, even while an earlier message of
// its channel still misses one; the earlier one follows when its fragment comes.
TEST(ModemPacketReceiver, EachMessageIsDeliveredAsItCompletes) {
    const auto first = Pattern(1200, 1), second = Pattern(20, 2), third = Pattern(600, 3);
    const auto a = Fragments(first, 1, 10), b = Fragments(second, 1, 11), c = Fragments(third, 1, 12);
    ModemPacketReceiver r;
    ReceiverOutput out;
    FeedAll(r, a[0].Bytes(), out);
    FeedAll(r, a[2].Bytes(), out);  // a[1] is lost on the way
    FeedAll(r, b[0].Bytes(), out);
    ASSERT_EQ(out.messages.size(), 1u);
    EXPECT_EQ(out.messages[0].bytes, second);
    FeedAll(r, c[1].Bytes(), out);
    FeedAll(r, c[0].Bytes(), out);
    ASSERT_EQ(out.messages.size(), 2u);
    EXPECT_EQ(out.messages[1].bytes, third);
    FeedAll(r, a[1].Bytes(), out);  // the resend
    ASSERT_EQ(out.messages.size(), 3u);
    EXPECT_EQ(out.messages[2].bytes, first);
    EXPECT_EQ(r.MessagesInReassembly(), 0u);
}

TEST(ModemPacketReceiver, UnfinishedMessagesAreBoundedAndExpire) {
    ModemPacketReceiver::Limits limits;
    limits.maxMessages = 8;
    limits.expireMs = 5000;
    ModemPacketReceiver r(limits);
    ReceiverOutput out;
    // First fragments of 100 messages on every channel, never finished.
    for (int i = 0; i < 100; ++i) {
        RawPacket p;
        p.channel = i % 256, p.id = 1 + i, p.count = 400, p.payload = Pattern(541, static_cast<uint8_t>(i));
        FeedAll(r, p.Bytes(), out, static_cast<Tick>(1000 + i));
    }
    EXPECT_EQ(r.MessagesInReassembly(), 8u);
    EXPECT_EQ(r.ReassemblyBytes(), 8u * 541);
    EXPECT_EQ(r.EvictedMessages(), 92u);
    r.Expire(1000 + 99 + 4999);
    EXPECT_EQ(r.MessagesInReassembly(), 1u);
    r.Expire(1000 + 99 + 5000);
    EXPECT_EQ(r.MessagesInReassembly(), 0u);
    EXPECT_EQ(r.ReassemblyBytes(), 0u);
}

// Random bytes with many near-packets: the sanitizers watch every copy; the state stays
// within its bounds and a good packet afterwards still gets through.
TEST(ModemPacketReceiver, RandomInputStaysBounded) {
    std::mt19937 rng(12345);
    ModemPacketReceiver r;
    for (int round = 0; round < 400; ++round) {
        std::vector<uint8_t> bytes;
        const int pieces = 1 + static_cast<int>(rng() % 6);
        for (int k = 0; k < pieces; ++k) {
            if (rng() % 3 == 0) {
                RawPacket p;
                p.channel = static_cast<int32_t>(rng() % 300) - 20;
                p.id = static_cast<int32_t>(rng() % 10300) - 20;
                p.count = static_cast<int32_t>(rng() % 600) - 10;
                p.index = static_cast<int32_t>(rng() % 600) - 10;
                p.kind = static_cast<uint8_t>(rng() % 6);
                p.payload = Pattern(rng() % 560, static_cast<uint8_t>(rng()));
                if (rng() % 4 == 0) p.length = static_cast<int32_t>(rng());
                if (rng() % 4 == 0) p.check = static_cast<int>(rng() % 256);
                const auto b = p.Bytes();
                bytes.insert(bytes.end(), b.begin(), b.end());
            } else {
                const size_t n = rng() % 700;
                for (size_t i = 0; i < n; ++i) bytes.push_back(static_cast<uint8_t>(rng()));
            }
        }
        ReceiverOutput out;
        size_t at = 0;
        while (at < bytes.size()) {
            const size_t n = std::min<size_t>(bytes.size() - at, 1 + rng() % 1000);
            r.Feed(bytes.data() + at, n, static_cast<Tick>(round * 10), out);
            at += n;
        }
        ASSERT_LE(r.BufferedBytes(), 65536u);
        ASSERT_LE(r.MessagesInReassembly(), 16u);
        ASSERT_LE(r.ReassemblyBytes(), size_t{1} << 20);
        for (const auto& m : out.messages) ASSERT_LE(m.bytes.size(), kMaxLinkMessageBytes);
    }
    // Whatever half packet the noise left is pushed out by the next stream.
    ReceiverOutput out;
    std::vector<uint8_t> flush(600, 0);
    FeedAll(r, flush, out);
    RawPacket p;
    p.channel = 1, p.id = 9999, p.payload = Pattern(50, 1);
    FeedAll(r, p.Bytes(), out);
    ASSERT_FALSE(out.messages.empty());
    EXPECT_EQ(out.messages.back().bytes, p.payload);
}
