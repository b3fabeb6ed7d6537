// The pieces of the simulated telephone line on their own: the modem's command interpreter
// fed as a computer feeds it, the line's pacing against a clock the test moves, and the
// trace's reading of frames laid out byte by byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "at_modem.h"
#include "frame_trace.h"
#include "line_options.h"
#include "paced_pipe.h"
#include "platform/modem/modem_packet.h"

namespace {

using namespace std::string_literals;
using phone::AtModem;

constexpr phone::Micros kSecond = 1000000;

AtModem::Output Feed(AtModem& m, const std::string& text, phone::Micros now = 0) {
    AtModem::Output out;
    m.FromHost(reinterpret_cast<const uint8_t*>(text.data()), text.size(), now, out);
    return out;
}

TEST(AtModemTest, CommandLinesGetTheirResultCodes) {
    struct Case {
        std::string in;
        std::string reply;
        AtModem::Request request;
    };
    const Case cases[] = {
        // The line's own set-up: echo off from this command on, every part accepted.
        {"ATE0V1Q0&C1&D2&K3S0=0S7=30L1M0\r", "ATE0V1Q0&C1&D2&K3S0=0S7=30L1M0\r\r\nOK\r\n", AtModem::Request::None},
        {"ATE0\rAT+MS=,1,9600,38400,9600,38400\r", "ATE0\r\r\nOK\r\n\r\nOK\r\n", AtModem::Request::None},
        {"ATE0\rATS7=45S7?\r", "ATE0\r\r\nOK\r\n\r\n045\r\n\r\nOK\r\n", AtModem::Request::None},
        {"ATE0\rat+fclass=?\r", "ATE0\r\r\nOK\r\n\r\n0\r\n\r\nOK\r\n", AtModem::Request::None},
        {"ATE0\rAT+FCLASS=8\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        {"ATE0\rATS300=1\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        {"ATE0\rATY\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        // Numeric and quiet result codes.
        {"ATE0V0\rAT\r", "ATE0V0\r0\r0\r", AtModem::Request::None},
        {"ATE0Q1\rAT\r", "ATE0Q1\r", AtModem::Request::None},
        // A line that is not a command is ignored, bytes before a command too (link bytes
        // that arrived after the carrier went); a line too long is refused.
        {"ATE0\rhello\r", "ATE0\r\r\nOK\r\n", AtModem::Request::None},
        {"ATE0\rfm10\x05\x00\xaa" "ATD100\r"s, "ATE0\r\r\nOK\r\n", AtModem::Request::Dial},
        {"ATE0\rat\x01" + std::string(400, 'x') + "ATD100\r", "ATE0\r\r\nOK\r\n", AtModem::Request::Dial},
        {"ATE0\rAT" + std::string(300, 'E') + "\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        // Dialling: the digits reach the exchange, the rest only shapes dialling.
        {"ATE0\rATDT 1,0 0\r", "ATE0\r\r\nOK\r\n", AtModem::Request::Dial},
        {"ATE0\rATD100;\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        {"ATE0\rATD\r", "ATE0\r\r\nOK\r\n\r\nERROR\r\n", AtModem::Request::None},
        // Nothing rings: ATA and ATO find no call.
        {"ATE0\rATA\r", "ATE0\r\r\nOK\r\n\r\nNO CARRIER\r\n", AtModem::Request::None},
        {"ATE0\rATO\r", "ATE0\r\r\nOK\r\n\r\nNO CARRIER\r\n", AtModem::Request::None},
    };
    for (const Case& c : cases) {
        AtModem m(38400, 1000);
        const AtModem::Output out = Feed(m, c.in);
        EXPECT_EQ(out.toHost, c.reply) << c.in;
        EXPECT_EQ(out.request, c.request) << c.in;
        if (c.request == AtModem::Request::Dial) {
            EXPECT_EQ(out.number, "100");
        }
    }
}

// An incoming call: RING each time, answered by ATA or by the auto-answer register, CONNECT
// with the line's rate; data passes untouched; the escape needs its guard times.
TEST(AtModemTest, AnsweredCallCarriesDataUntilTheEscape) {
    for (bool automatic : {false, true}) {
        AtModem m(9600, 1000);
        Feed(m, automatic ? "ATE0S0=2\r" : "ATE0\r");
        AtModem::Output out;
        m.Ring(0, out);
        EXPECT_EQ(out.toHost, "\r\nRING\r\n");
        EXPECT_EQ(out.request, AtModem::Request::None);
        out = {};
        m.Ring(0, out);
        if (automatic) {
            EXPECT_EQ(out.request, AtModem::Request::Answer);
        } else {
            EXPECT_EQ(out.request, AtModem::Request::None);
            EXPECT_EQ(Feed(m, "ATA\r").request, AtModem::Request::Answer);
        }
        out = {};
        m.CallUp(out);
        EXPECT_EQ(out.toHost, "\r\nCONNECT 9600\r\n");
        EXPECT_TRUE(m.Online());

        // "+++" inside data, or without silence before or after it, is data.
        const std::string data = "AT\r+++x\0fm10"s;
        out = Feed(m, data, kSecond);
        EXPECT_EQ(std::string(out.toLine.begin(), out.toLine.end()), data);
        out = Feed(m, "+++", kSecond + 1000);
        m.Tick(3 * kSecond, out);
        EXPECT_TRUE(m.Online()) << "no guard before the escape";
        out = Feed(m, "+++", 5 * kSecond);
        Feed(m, "y", 5 * kSecond + 100000);
        m.Tick(7 * kSecond, out);
        EXPECT_TRUE(m.Online()) << "a byte after the escape";
        out = {};
        Feed(m, "+++", 9 * kSecond);
        m.Tick(9 * kSecond + 500000, out);
        EXPECT_TRUE(m.Online()) << "the closing guard has not passed";
        m.Tick(10 * kSecond + 1000, out);
        EXPECT_EQ(m.state(), AtModem::State::OnlineCommand);
        EXPECT_EQ(out.toHost, "\r\nOK\r\n");
        // Back online, then hung up.
        EXPECT_EQ(Feed(m, "ATO\r").toHost, "\r\nCONNECT 9600\r\n");
        Feed(m, "+++", 20 * kSecond);
        out = {};
        m.Tick(22 * kSecond, out);
        out = Feed(m, "ATH\r");
        EXPECT_EQ(out.request, AtModem::Request::HangUp);
        EXPECT_EQ(out.toHost, "\r\nOK\r\n");
        EXPECT_EQ(m.state(), AtModem::State::Idle);
    }
}

TEST(AtModemTest, DialEndsByAnyKeyByTheCarrierWaitOrByTheFarEnd) {
    AtModem m(38400, 1000);
    EXPECT_EQ(Feed(m, "ATE0S7=30\rATD200\r", 0).request, AtModem::Request::Dial);
    AtModem::Output out = Feed(m, "x", kSecond);
    EXPECT_EQ(out.request, AtModem::Request::HangUp);
    EXPECT_EQ(out.toHost, "\r\nNO CARRIER\r\n");

    Feed(m, "ATD200\r", 0);
    out = {};
    m.Tick(29 * kSecond, out);
    EXPECT_EQ(m.state(), AtModem::State::Dialing);
    m.Tick(30 * kSecond, out);
    EXPECT_EQ(out.request, AtModem::Request::HangUp);
    EXPECT_EQ(out.toHost, "\r\nNO CARRIER\r\n");

    Feed(m, "ATD200\r", 0);
    out = {};
    m.DialFailed("BUSY", out);
    EXPECT_EQ(out.toHost, "\r\nBUSY\r\n");
    EXPECT_EQ(m.state(), AtModem::State::Idle);

    // A call that goes: the far end hangs up, or the computer drops DTR (settings reset).
    Feed(m, "ATD200\r", 0);
    out = {};
    m.CallUp(out);
    out = {};
    m.CarrierLost(out);
    EXPECT_EQ(out.toHost, "\r\nNO CARRIER\r\n");
    m.HostClosed();
    EXPECT_EQ(Feed(m, "AT\r").toHost, "AT\r\r\nOK\r\n") << "echo is back on";
}

TEST(PacedPipeTest, BytesCrossAtTenBitTimesEach) {
    phone::PacedPipe pipe(9600);  // 960 bytes a second
    std::vector<uint8_t> bytes(2000, 7);
    const phone::Micros start = 5 * kSecond;
    pipe.Push(bytes.data(), bytes.size(), start);
    EXPECT_EQ(pipe.Ready(start), 0u);
    EXPECT_EQ(pipe.NextDue(start), 1042);  // one byte: 1,041.67 us
    EXPECT_EQ(pipe.Ready(start + kSecond / 2), 480u);
    pipe.Consume(100);
    EXPECT_EQ(pipe.Ready(start + kSecond / 2), 380u);
    EXPECT_EQ(pipe.Ready(start + kSecond), 860u);
    pipe.Consume(860);
    EXPECT_EQ(pipe.Ready(start + 2 * kSecond), 960u);
    pipe.Consume(2000);
    EXPECT_EQ(pipe.Held(), 0u);
    EXPECT_EQ(pipe.NextDue(start + 3 * kSecond), -1);
    // After a pause the line starts again from the new bytes' arrival, without a burst.
    pipe.Push(bytes.data(), 10, start + 10 * kSecond);
    EXPECT_EQ(pipe.Ready(start + 10 * kSecond), 0u);
    EXPECT_EQ(pipe.Ready(start + 10 * kSecond + 5 * 1042), 5u);
}

// A data packet as the link lays it out, built here from the header layout.
std::vector<uint8_t> Packet(int channel, int id, int count, int index, const std::string& payload, uint8_t kind,
                            int lengthOverride = 0) {
    std::vector<uint8_t> p(35 + payload.size());
    plat::ModemPacketHeader h;
    h.channel = channel;
    h.messageId = id;
    h.fragmentCount = count;
    h.fragmentIndex = index;
    h.length = lengthOverride ? lengthOverride : static_cast<int32_t>(p.size());
    h.kind = kind;
    h.burst = 1;
    std::copy(payload.begin(), payload.end(), p.begin() + 35);
    h.check = kind >= 2 ? 0xAA : plat::DataCheckByte(id, h.length, index, p.data() + 35, payload.size());
    plat::WritePacketHeader(p.data(), h);
    return p;
}

TEST(FrameTraceTest, EveryPacketIsDescribedWhereverTheStreamIsCut) {
    std::vector<uint8_t> stream;
    auto add = [&](const std::vector<uint8_t>& b) { stream.insert(stream.end(), b.begin(), b.end()); };
    add({'\r', '\n'});
    add(Packet(1, 7, 2, 0, std::string(541, 'v'), 1));
    std::vector<uint8_t> bad = Packet(2, 8, 1, 0, "settings", 1);
    bad[40] ^= 1;  // damaged on the way
    add(bad);
    add(Packet(1, 7, 1, 1, "", 3));
    add({'f', 'm', '1', '0', 0, 0});  // a magic with no packet behind it
    add(Packet(1, 9, 1, 0, "x", 0, 9000));  // a length no packet has
    add(Packet(2, 10, 1, 0, "ok", 0));
    const std::vector<std::string> expected = {
        "2 bytes outside packets: \"\\r\\n\"",
        "fm10 channel 1 message 7 fragment 0/2, 541 bytes: data, acknowledgement wanted, burst 1, check ok",
        "fm10 channel 2 message 8 fragment 0/1, 8 bytes: data, acknowledgement wanted, burst 1, check bad",
        "fm10 channel 1 message 7 fragment 1: acknowledgement, check ok",
        "42 bytes outside packets: \"fm10\\x00\\x00fm10\\x01\\x00\\x00\\x00\\x09\\x00\\x00\\x00\\x01\\x00\\x00\\x00"
        "\\x00\\x00\\x00\\x00(#\\x00\\x00\\x00\\x00...\"",
        "fm10 channel 2 message 10 fragment 0/1, 2 bytes: data, burst 1, check ok",
    };
    for (size_t piece : {stream.size(), size_t{1}, size_t{35}, size_t{100}}) {
        phone::FrameTrace trace;
        std::vector<std::string> lines;
        for (size_t at = 0; at < stream.size(); at += piece)
            trace.Feed(stream.data() + at, std::min(piece, stream.size() - at), lines);
        // Runs of skipped bytes may be reported in several lines when cut; their sum holds.
        std::vector<std::string> packets;
        size_t skipped = 0;
        for (const std::string& l : lines) {
            if (l.find("outside packets") == std::string::npos) packets.push_back(l);
            else skipped += std::stoul(l);
        }
        EXPECT_EQ(skipped, 44u) << piece;
        std::vector<std::string> expectedPackets;
        for (const std::string& l : expected)
            if (l.find("outside packets") == std::string::npos) expectedPackets.push_back(l);
        EXPECT_EQ(packets, expectedPackets) << piece;
        if (piece == stream.size()) {
            EXPECT_EQ(lines, expected);
        }
        EXPECT_EQ(trace.Held(), 0u) << piece;
    }
}

TEST(FrameTraceTest, HoldsAtMostOnePacketOfAnyStream) {
    phone::FrameTrace trace;
    std::vector<std::string> lines;
    std::vector<uint8_t> header = Packet(1, 1, 1, 0, std::string(500, 'a'), 0);
    header.resize(100);  // incomplete: the rest never comes
    trace.Feed(header.data(), header.size(), lines);
    EXPECT_EQ(trace.Held(), 100u);
    std::vector<uint8_t> junk(100000, 'f');
    trace.Feed(junk.data(), junk.size(), lines);
    EXPECT_LE(trace.Held(), plat::kMaxPacketBytes);
    trace.Reset();
    EXPECT_EQ(trace.Held(), 0u);
}

TEST(LineOptionsTest, SettingsAreCheckedAndDefaulted) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    };
    const Case cases[] = {
        {{}, true},
        {{"--rate", "9600", "--number-a", "555", "--number-b", "*70#", "--ring-ms", "50", "--trace", "-", "--decode"}, true},
        {{"--rate", "299"}, false},
        {{"--rate", "9600x"}, false},
        {{"--rate"}, false},
        {{"--number-a", "200"}, false},  // the same as B's
        {{"--number-b", "12;34"}, false},
        {{"--ring-ms", "5"}, false},
        {{"--speed", "1"}, false},
    };
    for (const Case& c : cases) {
        phone::LineOptions o;
        bool help = false;
        std::string error;
        EXPECT_EQ(phone::ParseLineOptions(c.args, &o, &help, &error), c.ok) << (c.args.empty() ? "" : c.args[0]);
        EXPECT_EQ(error.empty(), c.ok);
    }
    phone::LineOptions o;
    bool help = false;
    std::string error;
    ASSERT_TRUE(phone::ParseLineOptions({"--rate", "9600", "--number-b", "*70#", "--decode"}, &o, &help, &error));
    EXPECT_EQ(o.bitsPerSecond, 9600u);
    EXPECT_EQ(o.numbers[0], "100");
    EXPECT_EQ(o.numbers[1], "*70#");
    EXPECT_TRUE(o.decode);
}

}  // namespace
