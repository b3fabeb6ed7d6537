#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "modem_fixture.h"
#include "packet_bytes.h"

using namespace plat;

TEST(TapiLine, AnswersOncePerCallAndReturnsToAnsweringWhenTheCarrierDrops) {
    ModemFixture f;
    CTapiLine server(FastTimings()), client(FastTimings());
    f.Connect(server, client);
    // Many rings came before and during the handshake: one ATA only.
    EXPECT_EQ(server.AnswersSent(), 1);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATA"), 1);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATS0=0"), 0);
    EXPECT_EQ(f.exchange.CountCommands("100", "ATE0V1Q0&C1&D2&K3S0=0L1M0"), 1);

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
