#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "modem_fixture.h"
#include "packet_bytes.h"
#include "platform/modem/modem_packet.h"

using namespace plat;

namespace {

// What one modem sends, cut into whole packets. A chunk read off the line may end inside a
// packet or hold several, so a tamper that looks at whole chunks misses a header cut in two
// and cannot hold back one packet of a chunk while passing the next; this one sees every
// packet whole and in its order. Bytes that are not a packet pass on as pieces of their own.
class PacketStream {
public:
    std::vector<std::vector<uint8_t>> Feed(const std::vector<uint8_t>& chunk) {
        pending_.insert(pending_.end(), chunk.begin(), chunk.end());
        std::vector<std::vector<uint8_t>> pieces;
        for (;;) {
            // Bytes up to a packet's magic go on; the last three stay when none is found, as
            // they may begin one.
            size_t at = 0;
            while (at + 4 <= pending_.size() && !HasPacketMagic(pending_.data() + at)) ++at;
            if (at > 0) Take(at, pieces);
            if (pending_.size() < kPacketHeaderBytes) break;
            const int32_t length = ReadPacketHeader(pending_.data()).length;
            if (length < static_cast<int32_t>(kPacketHeaderBytes) || length > static_cast<int32_t>(kMaxPacketBytes)) {
                Take(4, pieces);  // not a packet after all
                continue;
            }
            if (pending_.size() < static_cast<size_t>(length)) break;
            Take(static_cast<size_t>(length), pieces);
        }
        return pieces;
    }

private:
    void Take(size_t n, std::vector<std::vector<uint8_t>>& pieces) {
        pieces.emplace_back(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    }

    std::vector<uint8_t> pending_;
};

bool IsPacket(const std::vector<uint8_t>& piece) {
    return piece.size() >= kPacketHeaderBytes && HasPacketMagic(piece.data());
}

}  // namespace

TEST(TapiLine, AnswersOncePerCallAndReturnsToAnsweringWhenTheCarrierDrops) {
    ModemFixture f;
    CTapiLine server(FastTimings()), client(FastTimings());
    f.Connect(server, client);
    // Many rings came before and during the handshake: one ATA only.
    EXPECT_EQ(server.AnswersSent(), 1);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATA"), 1);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATS0=0"), 0);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATE0V1Q0&C1&D2&K3S0=0S7=30L1M0"), 1);

    // The caller's side goes away: the carrier loss arrives in band.
    f.exchange.DropCall("200");
    ASSERT_TRUE(WaitUntil([&] { return !server.IsConnected(); }));
    EXPECT_FALSE(server.HasLinkMessage(1));
    const uint8_t hello[] = {1, 2, 3};
    EXPECT_EQ(server.SendLinkMessage(hello, sizeof hello, 1, 1, 1), 0);

    // The next call is answered again, once.
    ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
    ASSERT_EQ(client.Dial("100", kMediaData), 1);
    ASSERT_TRUE(WaitUntil([&] { return server.IsConnected(); }));
    EXPECT_EQ(f.exchange.CountCommands("100", "ATA"), 2);
}

// The carrier drops while a packet comes in: the modem's report lands after the packet's
// cut-off start, inside its payload or completing its header. The call still ends, and the
// next one is answered.
TEST(TapiLine, ACarrierLostInsideAPacketEndsTheCall) {
    RawPacket data;
    data.channel = 1, data.id = 5, data.payload = Pattern(400, 3);
    // An acknowledgement is a header alone: cut after 21 bytes, the report's 14 complete it,
    // and it is refused as damaged with them.
    const std::vector<uint8_t> ack = BuildControlPacket(kPacketAck, 1, 5, 0);
    const struct {
        std::vector<uint8_t> bytes;
        size_t cutAt;
    } cases[] = {{data.Bytes(), 200}, {data.Bytes(), 25}, {ack, 21}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cutAt);
        ModemFixture f;
        CTapiLine server(FastTimings()), client(FastTimings());
        f.Connect(server, client);
        f.exchange.Inject("100", std::string(c.bytes.begin(), c.bytes.begin() + static_cast<std::ptrdiff_t>(c.cutAt)));
        f.exchange.DropCall("200");
        ASSERT_TRUE(WaitUntil([&] { return !server.IsConnected(); }));
        ASSERT_TRUE(WaitUntil([&] { return !client.IsConnected(); }));
        ASSERT_EQ(client.Dial("100", kMediaData), 1);
        ASSERT_TRUE(WaitUntil([&] { return server.IsConnected(); }));
        EXPECT_EQ(server.AnswersSent(), 2);
    }
}

// The dial settings reach the modem when the line is set up: no carrier 30 s after dialling
// gives the call up, 9,600 to 38,400 bit/s, no compression.
TEST(TapiLine, TheSetUpCarriesTheDialSettings) {
    ModemFixture f;
    CTapiLine client(FastTimings());
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, kMediaData), 1);
    const std::vector<std::string> commands = f.exchange.Commands("200");
    const std::vector<std::string> expected = {"ATE0V1Q0&C1&D2&K3S0=0S7=30L3M1", "AT+MS=,1,9600,38400,9600,38400",
                                               "AT+DS=0"};
    EXPECT_EQ(commands, expected);
}

// Data may hold any bytes: the caller's "NO CARRIER" between line ends ends nothing on a
// modem whose carrier comes from its signal line. A modem listed without signals still
// takes its carrier loss from the result code (above).
TEST(TapiLine, NoCarrierInTheDataKeepsACallWithSignalsUp) {
    ModemFixture f;
    f.ListWithSignals("100");
    f.ListWithSignals("200");
    CTapiLine server(FastTimings()), client(FastTimings());
    f.Connect(server, client);
    const std::string text = "log line one\r\nNO CARRIER\r\nlog line two";
    const std::vector<uint8_t> message(text.begin(), text.end());
    ASSERT_NE(client.SendLinkMessage(message.data(), message.size(), 1, 1, 1), 0);
    std::vector<uint8_t> buffer(256);
    buffer.resize(server.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 1));
    EXPECT_EQ(buffer, message);
    EXPECT_TRUE(server.IsConnected());
    // And the other way.
    ASSERT_NE(server.SendLinkMessage(message.data(), message.size(), 2, 1, 1), 0);
    buffer.assign(256, 0);
    buffer.resize(client.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 2));
    EXPECT_EQ(buffer, message);
    EXPECT_TRUE(client.IsConnected());
}

// A packet that asked for an acknowledgement and is refused, for a channel beyond 255 too,
// is asked for again.
TEST(TapiLine, ARefusedPacketOfABadChannelGetsAResendRequest) {
    ModemFixture f;
    std::mutex lock;
    std::vector<ModemPacketHeader> requests;
    PacketStream fromServer;
    f.exchange.SetTamper([&](const std::string& from, std::vector<uint8_t> chunk) {
        if (from != "100") return std::vector<std::vector<uint8_t>>{chunk};
        std::vector<std::vector<uint8_t>> pieces = fromServer.Feed(chunk);
        for (const auto& piece : pieces)
            if (IsPacket(piece) && ReadPacketHeader(piece.data()).kind == kPacketResend) {
                std::lock_guard<std::mutex> hold(lock);
                requests.push_back(ReadPacketHeader(piece.data()));
            }
        return pieces;
    });
    CTapiLine server(FastTimings()), client(FastTimings());
    f.Connect(server, client);
    RawPacket bad;
    bad.channel = 256, bad.id = 9, bad.payload = Pattern(40, 1);
    const std::vector<uint8_t> bytes = bad.Bytes();
    f.exchange.Inject("100", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(WaitUntil([&] {
        std::lock_guard<std::mutex> hold(lock);
        return !requests.empty();
    }));
    std::lock_guard<std::mutex> hold(lock);
    EXPECT_EQ(requests[0].channel, 256);
    EXPECT_EQ(requests[0].messageId, 9);
    EXPECT_EQ(requests[0].fragmentIndex, 0);
    EXPECT_EQ(requests[0].check, kControlCheck);
    EXPECT_TRUE(server.IsConnected());
}

// A message that completes is handed over at once, though an earlier message of its channel
// still waits for a fragment that arrived damaged. The fragment's copies sent again are held
// back until the later message has gone by: the sender may well have answered the request
// for it before its owner handed over the later message.
TEST(TapiLine, AMessageIsDeliveredWhileAnEarlierOneWaitsForAResend) {
    ModemFixture f;
    PacketStream fromCaller;
    bool secondSent = false;
    std::atomic<bool> damaged{false};
    f.exchange.SetTamper([&](const std::string& from, std::vector<uint8_t> chunk) {
        using Chunks = std::vector<std::vector<uint8_t>>;
        if (from != "200") return Chunks{chunk};
        Chunks out;
        for (auto& piece : fromCaller.Feed(chunk)) {
            if (IsPacket(piece)) {
                const ModemPacketHeader h = ReadPacketHeader(piece.data());
                if (h.kind == kPacketDataAck && h.fragmentCount == 1) secondSent = true;
                if (h.kind == kPacketDataAck && h.fragmentCount == 3 && h.fragmentIndex == 1) {
                    if (!damaged.exchange(true))
                        piece[33] ^= 0xFF;
                    else if (!secondSent)
                        continue;
                }
            }
            out.push_back(std::move(piece));
        }
        return out;
    });
    ModemTimings t = FastTimings();
    CTapiLine server(t), client(t);
    f.Connect(server, client);
    const auto first = Pattern(1500, 1), second = Pattern(20, 2);
    ASSERT_NE(client.SendLinkMessage(first.data(), first.size(), 1, 1, 1), 0);
    ASSERT_NE(client.SendLinkMessage(second.data(), second.size(), 1, 1, 1), 0);
    std::vector<uint8_t> buffer(4096);
    buffer.resize(server.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 1));
    EXPECT_EQ(buffer, second);
    buffer.assign(4096, 0);
    buffer.resize(server.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 1));
    EXPECT_EQ(buffer, first);
    EXPECT_TRUE(damaged);
}

TEST(TapiLine, OwnerHangUpEndsTheCallOnBothSides) {
    ModemFixture f;
    CTapiLine server(FastTimings()), client(FastTimings());
    f.Connect(server, client);
    EXPECT_EQ(client.HangUp(), 1);
    EXPECT_FALSE(client.IsConnected());
    EXPECT_TRUE(WaitUntil([&] { return f.exchange.CountCommands("200", "ATH") == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return !server.IsConnected(); }));
    EXPECT_EQ(client.HangUp(), 0) << "no call any more";
    // The client's modem is back in command mode and can call again.
    ASSERT_EQ(client.Dial("100", kMediaData), 1);
}

TEST(TapiLine, DialFailuresEndTheAttemptAtOnce) {
    struct Case {
        const char* what;
        std::function<void(ModemExchange&)> setup;
        std::string number;
    };
    const Case cases[] = {
        {"ERROR", [](ModemExchange& e) { e.SetDialReply("200", "ERROR"); }, "100"},
        {"NO DIALTONE", [](ModemExchange& e) { e.SetDialReply("200", "NO DIALTONE"); }, "100"},
        {"BUSY", [](ModemExchange& e) { e.SetBusy("100", true); }, "100"},
        {"NO CARRIER for an unknown number", [](ModemExchange&) {}, "999"},
        {"NO ANSWER", [](ModemExchange& e) { e.SetDialReply("200", "NO ANSWER"); }, "100"},
    };
    for (const Case& c : cases) {
        ModemFixture f;
        c.setup(f.exchange);
        ModemTimings t = FastTimings();
        t.dialReplyMs = 60000;  // a result must end the wait, not the reply time
        CTapiLine client(t);
        ASSERT_EQ(client.OpenByName("200 modem", 2, 3, kMediaData), 1);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(client.Dial(c.number, kMediaData), 0) << c.what;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << c.what;
        EXPECT_EQ(client.WaitForConnect({}, -1), 0) << c.what;
        EXPECT_FALSE(client.IsConnected()) << c.what;
    }
}

TEST(TapiLine, RefusedDialStringsNeverReachTheModem) {
    ModemFixture f;
    CTapiLine client(FastTimings());
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, kMediaData), 1);
    for (const char* number : {"100;H", "100\rATZ", "", "100&F0"}) EXPECT_EQ(client.Dial(number, kMediaData), 0);
    EXPECT_EQ(f.exchange.CountCommands("200", "ATD"), 0);
}

TEST(TapiLine, AStopEventAbortsADial) {
    ModemFixture f;  // nobody answers modem 100: it rings on
    ModemTimings t = FastTimings();
    t.dialReplyMs = 60000;
    CTapiLine client(t);
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, kMediaData), 1);
    Event stop;
    std::thread stopper([&] {
        WaitUntil([&] { return f.exchange.IsRinging("100"); });
        stop.Set();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.Dial("100", kMediaData, {&stop}), 0);
    // Far below the 60 s reply time: the wait polls the stop event with the line.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    stopper.join();
    EXPECT_TRUE(WaitUntil([&] { return !f.exchange.IsRinging("100"); }));
    EXPECT_EQ(client.WaitForConnect({&stop}, 1000), 0);
}

TEST(TapiLine, ASecondOpenClosesTheFirstLine) {
    ModemFixture f;
    CTapiLine server(FastTimings()), client(FastTimings());
    ASSERT_EQ(server.OpenByName("100 modem", 0, 0, kMediaData), 1);
    ASSERT_EQ(server.SetAutoAnswer(2), 1);
    ASSERT_EQ(server.OpenByName("300 modem", 0, 0, kMediaData), 1);
    EXPECT_EQ(server.DeviceName(), "300 modem");
    ASSERT_EQ(server.SetAutoAnswer(2), 1);
    ASSERT_EQ(client.OpenByName("200 modem", 2, 3, kMediaData), 1);
    // Modem 100 rings with nobody listening; the call is given up.
    Event stop;
    std::thread stopper([&] {
        WaitUntil([&] { return f.exchange.IsRinging("100"); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        stop.Set();
    });
    EXPECT_EQ(client.Dial("100", kMediaData, {&stop}), 0);
    stopper.join();
    EXPECT_EQ(f.exchange.CountCommands("100", "ATA"), 0);
    ASSERT_TRUE(WaitUntil([&] { return !f.exchange.IsRinging("100"); }));
    ASSERT_EQ(client.Dial("300", kMediaData), 1);
    EXPECT_TRUE(WaitUntil([&] { return server.IsConnected(); }));
    EXPECT_EQ(server.OpenByName("no such modem", 0, 0, kMediaData), 0);
}

// The link over a line that loses, damages and repeats what it carries, at a modem's pace:
// every message arrives whole and in order, both ways.
TEST(TapiLine, PacketLinkDeliversEveryMessageOverAFaultyLine) {
    ModemFixture f;
    LinkQuality bad;
    bad.bytesPerSecond = 9600;
    bad.latencyMs = 20;
    bad.loss = 0.1;
    bad.corruption = 0.1;
    bad.duplication = 0.1;
    bad.seed = 7;
    f.exchange.SetQuality(bad);
    ModemTimings t = FastTimings();
    t.link.resendMs = 800;  // four full packets take 240 ms at this pace
    CTapiLine server(t), client(t);
    f.Connect(server, client);

    std::vector<std::vector<uint8_t>> toServer, toClient;
    for (size_t size : {1u, 541u, 542u, 1700u, 264u, 3000u}) {
        toServer.push_back(Pattern(size, static_cast<uint8_t>(size)));
        toClient.push_back(Pattern(size + 7, static_cast<uint8_t>(size + 1)));
    }
    // Request and answer, as the remote link speaks: both ways at once, one at a time.
    std::vector<uint8_t> buffer(8192);
    for (size_t i = 0; i < toServer.size(); ++i) {
        ASSERT_NE(client.SendLinkMessage(toServer[i].data(), toServer[i].size(), 1, 1, 1), 0);
        ASSERT_NE(server.SendLinkMessage(toClient[i].data(), toClient[i].size(), 2, 1, 1), 0);
        size_t n = server.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 1);
        ASSERT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(n)), toServer[i]) << i;
        n = client.ReceiveLinkMessage(buffer.data(), buffer.size(), 30000, 2);
        ASSERT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + static_cast<long>(n)), toClient[i]) << i;
    }
    EXPECT_FALSE(server.HasLinkMessage(1));
    EXPECT_GT(client.Link().GetCounters().resends + server.Link().GetCounters().resends, 0u);
}
