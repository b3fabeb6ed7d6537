/*
 * Tests the modem packet link with no modem. The test carries each packet by hand and moves the
 * clock. LinkPair's Turn pumps each link at `now` and passes what it sends through `wire` to the
 * other link. Replies bounce back and forth until a round yields none. Tests advance `now` by more
 * than resendMs between turns, so each turn also fires the resend timers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>

#include "packet_bytes.h"
#include "platform/modem/packet_link.h"

using namespace plat;

namespace {

// A step of 3001 ms, as the tests use, passes resendMs 3000 on every turn. maxResends 16 makes 17
// sends in all before a packet is given up.
ModemPacketLink::Timing TestTiming() {
    ModemPacketLink::Timing t;
    t.resendMs = 3000;
    t.maxResends = 16;
    return t;
}

// Two links whose packets the test carries by hand, on a clock the test moves.
struct LinkPair {
    ModemPacketLink a{TestTiming()};
    ModemPacketLink b{TestTiming()};
    Tick now = 10000;
    // Decides what happens to each packet on the way: return false to lose it.
    std::function<bool(const ModemPacketLink* from, std::vector<uint8_t>& packet)> wire =
        [](const ModemPacketLink*, std::vector<uint8_t>&) { return true; };

    LinkPair() {
        a.SetUp(true);
        b.SetUp(true);
    }
    // Packets that `wire` rejects never reach `to`. The replies `to` produces go back to the
    // sender, and this repeats until a round produces no replies.
    void Carry(const ModemPacketLink* from, ModemPacketLink& to, ModemPacketLink::Packets& packets) {
        ModemPacketLink::Packets replies;
        for (auto& p : packets)
            if (wire(from, p)) to.OnBytes(p.data(), p.size(), now, replies);
        // Emptied so Turn can reuse `out` for the second link's pump.
        packets.clear();
        if (!replies.empty()) Carry(&to, from == &a ? a : b, replies);
    }
    // One turn of both line threads.
    void Turn() {
        ModemPacketLink::Packets out;
        a.Pump(now, out);
        Carry(&a, b, out);
        b.Pump(now, out);
        Carry(&b, a, out);
    }
};

std::vector<uint8_t> Take(ModemPacketLink& link, int channel) {
    // The timeout is 0, so this returns at once, with an empty vector when the channel holds no
    // message.
    std::vector<uint8_t> buffer(300000);
    const size_t n = link.Receive(buffer.data(), buffer.size(), 0, channel);
    buffer.resize(n);
    return buffer;
}

}  // namespace

// Each call is refused for one reason at a time: the link is down, the message is empty, the
// channel is 256 or -1, the kind is 2, or the size is one byte over the limit. Only the last call
// is accepted.
TEST(ModemPacketLink, SendRefusesWhatCannotGo) {
    ModemPacketLink link;
    const auto m = Pattern(10, 0);
    EXPECT_EQ(link.Send(m.data(), m.size(), 1, 1, 1), 0) << "link down";
    link.SetUp(true);
    EXPECT_EQ(link.Send(m.data(), 0, 1, 1, 1), 0) << "empty";
    EXPECT_EQ(link.Send(m.data(), m.size(), 256, 1, 1), 0) << "channel";
    EXPECT_EQ(link.Send(m.data(), m.size(), -1, 1, 1), 0) << "channel";
    EXPECT_EQ(link.Send(m.data(), m.size(), 1, 1, 2), 0) << "kind";
    std::vector<uint8_t> huge(kMaxLinkMessageBytes + 1);
    EXPECT_EQ(link.Send(huge.data(), huge.size(), 1, 1, 1), 0) << "size";
    EXPECT_EQ(link.Send(m.data(), m.size(), 1, 1, 1), 1);
    EXPECT_TRUE(link.SendReady().IsSet());
}

TEST(ModemPacketLink, MessageIdsCycleAfter10240) {
    ModemPacketLink::Timing t;
    t.maxQueuedMessages = 20000;
    ModemPacketLink link(t);
    link.SetUp(true);
    const uint8_t byte = 1;
    int last = 0;
    // Kind 0 asks for no acknowledgement. maxQueuedMessages is raised so the queue does not refuse
    // any of the 10241 sends, and the last send, past the 10240th id, is still accepted.
    for (int i = 0; i < 10241; ++i) last = link.Send(&byte, 1, 1, 1, 0);
    EXPECT_EQ(last, 1);
}

TEST(ModemPacketLink, FourPacketsAwaitAcknowledgementAtMost) {
    LinkPair pair;
    bool carry = false;
    pair.wire = [&](const ModemPacketLink*, std::vector<uint8_t>&) { return carry; };
    // 541 × 6 bytes makes six full fragments, so two of them must wait for free window slots.
    const auto m = Pattern(541 * 6, 3);
    ASSERT_NE(pair.a.Send(m.data(), m.size(), 1, 1, 1), 0);
    ModemPacketLink::Packets out;
    pair.a.Pump(pair.now, out);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_FALSE(pair.a.SendReady().IsSet()) << "a full window must not keep the line thread awake";
    out.clear();
    pair.now += 100;
    // 100 ms is far short of resendMs, so nothing is sent again and no new fragment goes out.
    pair.a.Pump(pair.now, out);
    EXPECT_TRUE(out.empty());
    // The first packet arrives after all; its acknowledgement frees one slot.
    ModemPacketLink::Packets first, ack;
    pair.a.Pump(pair.now - 100, first);
    ASSERT_TRUE(first.empty());
    // Rebuilds fragment 0 as the link sent it: channel 1, message id 1, kind 1.
    const auto sent = BuildDataPackets(m.data(), m.size(), 1, 1, 1, 1);
    pair.b.OnBytes(sent[0].data(), sent[0].size(), pair.now, ack);
    ASSERT_EQ(ack.size(), 1u);
    pair.a.OnBytes(ack[0].data(), ack[0].size(), pair.now, out);
    pair.a.Pump(pair.now, out);
    ASSERT_EQ(out.size(), 1u);
    // Byte 16 is the low byte of the fragment index, after the 16 bytes of magic, channel, id and
    // count.
    EXPECT_EQ(out[0][16], 4) << "fragment index 4 goes next";
    carry = true;
    // 3000 ms reaches resendMs, so fragments 1 to 3 go again. Five turns carry every fragment and
    // its acknowledgement.
    pair.now += 3000;
    for (int i = 0; i < 5; ++i) pair.Turn();
    EXPECT_EQ(Take(pair.b, 1), m);
}

// Loss, damage and duplication of single packets: every message arrives whole and once.
TEST(ModemPacketLink, LostDamagedAndRepeatedPacketsStillDeliverEveryMessageOnce) {
    struct Case {
        const char* what;
        std::function<bool(int n, std::vector<uint8_t>& p)> fault;  // n: data packets seen so far
    };
    // m1 of 1400 bytes is sent as 541, 541 and 318 bytes, and m2 as a single fragment. In the
    // header case, byte 13 is the second byte of the count, so 3 becomes 3 + 0x4000 and the packet
    // is refused.
    const Case cases[] = {
        {"middle fragment lost", [](int n, std::vector<uint8_t>&) { return n != 3; }},
        {"middle fragment damaged", [](int n, std::vector<uint8_t>& p) { if (n == 3) p.back() ^= 0xFF; return true; }},
        {"acknowledgements lost", [](int, std::vector<uint8_t>&) { return true; }},
        {"header damaged", [](int n, std::vector<uint8_t>& p) { if (n == 3) p[13] ^= 0x40; return true; }},
    };
    // Fragments go out in turn (burst 1): the third packet is the first message's middle
    // fragment, sent after the whole second message, which is delivered as it completes.
    for (const Case& c : cases) {
        LinkPair pair;
        int data = 0, acks = 0;
        const bool dropAcks = std::string(c.what) == "acknowledgements lost";
        pair.wire = [&](const ModemPacketLink* from, std::vector<uint8_t>& p) {
            // Byte 32 is the kind: 0 and 1 are data, which the fault counts.
            if (p[32] <= 1 && from == &pair.a) return c.fault(++data, p);
            // Kind 3 is an acknowledgement; the first two are lost, so the sender resends on its
            // timer.
            if (p[32] == 3 && dropAcks && ++acks <= 2) return false;
            return true;
        };
        const auto m1 = Pattern(1400, 1), m2 = Pattern(30, 2);
        pair.a.Send(m1.data(), m1.size(), 1, 1, 1);
        pair.a.Send(m2.data(), m2.size(), 1, 1, 1);
        for (int step = 0; step < 10; ++step) {
            pair.Turn();
            pair.now += 3001;
        }
        std::vector<std::vector<uint8_t>> got{Take(pair.b, 1), Take(pair.b, 1)};
        // Sorted by size because m2 completes, and is delivered, before m1.
        std::sort(got.begin(), got.end(), [](const auto& x, const auto& y) { return x.size() < y.size(); });
        EXPECT_EQ(got[0], m2) << c.what;
        EXPECT_EQ(got[1], m1) << c.what;
        EXPECT_TRUE(Take(pair.b, 1).empty()) << c.what << ": delivered once";
        EXPECT_EQ(pair.a.AwaitingAck(), 0u) << c.what;
    }
}

TEST(ModemPacketLink, AResendIsCountedWhetherTheTimerOrTheFarEndAsks) {
    LinkPair pair;
    int sent = 0;
    // The far end receives the packet damaged every time and asks again each time.
    pair.wire = [&](const ModemPacketLink* from, std::vector<uint8_t>& p) {
        if (from == &pair.a && p[32] <= 1) {
            ++sent;
            // Byte 40 is payload byte 5, after the 35-byte header, so the check byte never
            // matches.
            p[40] ^= 1;
        }
        return true;
    };
    const auto m = Pattern(20, 1);
    pair.a.Send(m.data(), m.size(), 1, 1, 1);
    for (int step = 0; step < 40; ++step) {
        pair.Turn();
        pair.now += 3001;
    }
    // The first send plus maxResends 16. A resend request from b and a timer expiry count against
    // the same limit.
    EXPECT_EQ(sent, 17) << "once, then 16 resends, then given up";
    EXPECT_EQ(pair.a.AwaitingAck(), 0u);
    EXPECT_EQ(pair.a.GetCounters().givenUp, 1u);
}

TEST(ModemPacketLink, UnreadChannelsAreBoundedAndExpire) {
    ModemPacketLink::Timing t = TestTiming();
    t.maxReceivedPerChannel = 4;
    t.receivedExpireMs = 60000;
    ModemPacketLink link(t);
    link.SetUp(true);
    ModemPacketLink::Packets out;
    for (int i = 1; i <= 10; ++i) {
        RawPacket p;
        // Kind 0 needs no acknowledgement. Each id is distinct, so all ten are separate messages
        // on one unread channel.
        p.channel = 9, p.id = i, p.kind = 0, p.payload = Pattern(100, static_cast<uint8_t>(i));
        const auto b = p.Bytes();
        link.OnBytes(b.data(), b.size(), 1000, out);
    }
    // Four messages are kept and the other six are dropped.
    EXPECT_EQ(link.GetCounters().receivedDropped, 6u);
    EXPECT_TRUE(link.HasMessage(9));
    // Exactly receivedExpireMs after arrival, which is old enough to expire.
    link.Pump(1000 + 60000, out);
    EXPECT_FALSE(link.HasMessage(9));
}

TEST(ModemPacketLink, ReceiveWaitsWithoutSpinningAndEndsWithTheLink) {
    ModemPacketLink link;
    link.SetUp(true);
    uint8_t buffer[16];
    std::thread closer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        link.SetUp(false);
    });
    // Only SetUp(false) from the other thread ends this 60 s wait; if it did not wake Receive, the
    // test would block for the full timeout.
    EXPECT_EQ(link.Receive(buffer, sizeof buffer, 60000, 1), 0u);
    closer.join();
    Event stop;
    link.SetUp(true);
    stop.Set();
    // The stop event is already set, so Receive returns without data even though the link is up.
    EXPECT_EQ(link.Receive(buffer, sizeof buffer, 60000, 1, &stop), 0u);
    // A message larger than the buffer gives the buffer's worth.
    ModemPacketLink::Packets out;
    RawPacket p;
    p.channel = 1, p.kind = 0, p.payload = Pattern(100, 5);
    const auto b = p.Bytes();
    link.OnBytes(b.data(), b.size(), 1, out);
    // The 100-byte payload is cut to the 16 bytes the buffer holds.
    ASSERT_EQ(link.Receive(buffer, sizeof buffer, 0, 1), sizeof buffer);
    EXPECT_TRUE(std::equal(buffer, buffer + sizeof buffer, p.payload.begin()));
}
