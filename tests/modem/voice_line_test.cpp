#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "modem_fixture.h"
#include "platform/audio/wave_clip.h"
#include "platform/modem/tapi_voice_line.h"
#include "platform/modem/voice_samples.h"

using namespace plat;

namespace {

// 16-bit mono 8 kHz sound whose bytes run through every value, DLE (0x10) included.
std::vector<uint8_t> Sound(size_t bytes) {
    std::vector<uint8_t> s(bytes);
    for (size_t i = 0; i < bytes; ++i) s[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return s;
}

std::string WriteClip(const kova_test::TempDir& dir, const std::vector<uint8_t>& sound,
                      const WaveFormat& format = PcmFormat(8000, 1, 16)) {
    const std::string path = dir.file("clip.wav");
    WaveClip::Write(path, format, sound.data(), static_cast<uint32_t>(sound.size()));
    return path;
}

std::vector<uint8_t> Repeat(const std::vector<uint8_t>& s, int times) {
    std::vector<uint8_t> out;
    for (int i = 0; i < times; ++i) out.insert(out.end(), s.begin(), s.end());
    return out;
}

VoiceCallTimings FastVoice() {
    VoiceCallTimings v;
    v.connectMs = 10000;
    return v;
}

// Modem 200 calls the telephone on 100, which picks up at the first ring.
class VoiceCall : public ::testing::Test {
protected:
    VoiceCall() { f.exchange.SetPhone("100", 1); }

    // Plays on another thread; the test watches the far side meanwhile.
    void PlayInBackground(CTapiVoiceLine& line, const std::string& clip, std::vector<Event*> stops = {}) {
        player = std::thread([&line, clip, stops, this] { result = line.PlayToNumber("200 modem", "100", clip, -1, stops); });
    }
    int Finish() {
        player.join();
        return result;
    }

    ModemFixture f;
    std::thread player;
    std::atomic<int> result{-1};
};

}  // namespace

TEST(VoiceSamples, ChoosesLinear8kHzSoundFromTheModemsOffer) {
    const std::string linear16 = "129,\"16-BIT LINEAR\",(7200,8000,11025),(0),(0)";
    const std::string linear8 = "128,\"8-BIT LINEAR\",(7200,8000,11025),(0),(0)";
    const std::string signed8 = "0,\"SIGNED PCM\",8,0,(8000),(0),(0)";
    const std::string range16 = "+VSM: 7,\"16-bit linear\",(4000-16000),(0),(0)";
    const std::string ulaw = "131,\"8-BIT ULAW\",(8000),(0),(0)";
    const std::string adpcm = "132,\"IMA ADPCM\",(7200,8000,11025),(0),(0)";
    const std::string only11k = "129,\"16-BIT LINEAR\",(11025),(0),(0)";
    struct Case {
        std::vector<std::string> offer;
        WaveFormat clip;
        int id;  // -1: nothing fits
        int bits;
        bool isSigned;
    };
    const Case cases[] = {
        {{linear8, linear16, ulaw}, PcmFormat(8000, 1, 16), 129, 16, true},
        {{range16}, PcmFormat(8000, 1, 16), 7, 16, true},
        {{ulaw, linear8, adpcm}, PcmFormat(8000, 1, 16), 128, 8, false},
        {{signed8}, PcmFormat(8000, 1, 8), 0, 8, true},
        {{ulaw, adpcm, only11k}, PcmFormat(8000, 1, 16), -1, 0, false},
        {{}, PcmFormat(8000, 1, 16), -1, 0, false},
        {{"garbage", "\"", "-5,\"16-BIT LINEAR\",(8000)"}, PcmFormat(8000, 1, 16), -1, 0, false},
        {{linear16}, PcmFormat(8000, 2, 16), -1, 0, false},
        {{linear16}, PcmFormat(11025, 1, 16), -1, 0, false},
    };
    for (const Case& c : cases) {
        const auto mode = ChooseVoiceSampleMode(c.offer, c.clip);
        SCOPED_TRACE(c.offer.empty() ? std::string("no offer") : c.offer.front());
        ASSERT_EQ(mode.has_value(), c.id >= 0);
        if (!mode) continue;
        EXPECT_EQ(mode->id, c.id);
        EXPECT_EQ(mode->bits, c.bits);
        EXPECT_EQ(mode->isSigned, c.isSigned);
    }
}

TEST(VoiceSamples, ConvertsBetweenSampleSizesAndShieldsDle) {
    const std::vector<uint8_t> pcm16 = {0x34, 0x12, 0xFF, 0x80, 0x00, 0x10};  // 0x1234, -0x7F01, 0x1000
    const std::vector<uint8_t> pcm8 = {0x80, 0x00, 0xFF};                     // WAV 8-bit: unsigned
    VoiceSampleMode s16{1, 16, true}, u8{2, 8, false}, s8{3, 8, true};
    EXPECT_EQ(ConvertVoiceSamples(pcm16, 16, s16), pcm16);
    EXPECT_EQ(ConvertVoiceSamples(pcm16, 16, u8), (std::vector<uint8_t>{0x92, 0x00, 0x90}));
    EXPECT_EQ(ConvertVoiceSamples(pcm16, 16, s8), (std::vector<uint8_t>{0x12, 0x80, 0x10}));
    EXPECT_EQ(ConvertVoiceSamples(pcm8, 8, u8), pcm8);
    EXPECT_EQ(ConvertVoiceSamples(pcm8, 8, s8), (std::vector<uint8_t>{0x00, 0x80, 0x7F}));
    EXPECT_EQ(ConvertVoiceSamples(pcm8, 8, s16), (std::vector<uint8_t>{0, 0x00, 0, 0x80, 0, 0x7F}));

    std::vector<uint8_t> out{0xAA};
    const uint8_t data[] = {0x10, 0x03, 0x10, 0x10, 0x11};
    AppendDleShielded(data, sizeof data, out);
    EXPECT_EQ(out, (std::vector<uint8_t>{0xAA, 0x10, 0x10, 0x03, 0x10, 0x10, 0x10, 0x10, 0x11}));
}

// A short clip is played the full number of times in the mode the modem offers, each byte
// arriving as it was in the clip, and the call is ended properly.
TEST_F(VoiceCall, PlaysTheClipTwentyTimesInTheModemsMode) {
    const std::vector<uint8_t> sound = Sound(400);  // 25 ms
    std::vector<uint8_t> highBytes;
    for (size_t i = 1; i < sound.size(); i += 2) highBytes.push_back(sound[i] ^ 0x80);
    struct Case {
        std::vector<std::string> modes;
        std::string command;
        std::vector<uint8_t> played;
    };
    const Case cases[] = {
        {{}, "AT+VSM=129,8000", sound},  // the simulator's own offer, 16-bit linear among them
        {{"128,\"8-BIT LINEAR\",(8000),(0),(0)"}, "AT+VSM=128,8000", highBytes},
    };
    kova_test::TempDir dir;
    const std::string clip = WriteClip(dir, sound);
    for (const Case& c : cases) {
        ModemFixture local;
        local.exchange.SetPhone("100", 1);
        if (!c.modes.empty()) local.exchange.SetVoiceModes("200", c.modes);
        CTapiVoiceLine line(FastTimings(), FastVoice());
        EXPECT_EQ(line.PlayToNumber("200 modem", "100", clip, -1, {}), 1);
        EXPECT_EQ(line.PlaysStarted(), 20);
        const std::vector<uint8_t> sent = local.exchange.VoiceSent("200");
        EXPECT_EQ(sent.size(), 20 * c.played.size());
        EXPECT_TRUE(sent == Repeat(c.played, 20)) << c.command;
        EXPECT_EQ(local.exchange.VoiceEnds("200"), 1);
        // The last commands go out without waiting for the modem's answers.
        EXPECT_TRUE(WaitUntil([&] { return local.exchange.CountCommands("200", "AT+FCLASS=0") == 1; }));
        const std::vector<std::string> commands = local.exchange.Commands("200");
        ASSERT_GE(commands.size(), 3u);  // after the line's set-up and dial settings
        const std::vector<std::string> voiceCommands(commands.begin() + 3, commands.end());
        EXPECT_EQ(voiceCommands, (std::vector<std::string>{"AT+FCLASS=8", "ATD100;", "AT+VSM=?", c.command, "AT+VTX",
                                                           "ATH", "AT+FCLASS=0"}));
        EXPECT_FALSE(line.IsOpen());
    }
}

TEST_F(VoiceCall, TheTimeLimitCutsALongClip) {
    kova_test::TempDir dir;
    const std::vector<uint8_t> sound = Sound(16000);  // one second
    VoiceCallTimings v = FastVoice();
    v.playLimitMs = 300;
    CTapiVoiceLine line(FastTimings(), v);
    EXPECT_EQ(line.PlayToNumber("200 modem", "100", WriteClip(dir, sound), -1, {}), 1);
    EXPECT_EQ(line.PlaysStarted(), 1);
    // Pieces of 40 ms (640 bytes) that begin before 300 ms: eight of them.
    const std::vector<uint8_t> sent = f.exchange.VoiceSent("200");
    ASSERT_EQ(sent.size(), 8 * 640u);
    EXPECT_TRUE(std::equal(sent.begin(), sent.end(), sound.begin()));
}

// The far end goes while the clip plays: the modem's DLE code or its NO CARRIER ends the play,
// long before the clip would have. After a DLE code the modem still takes sound: what it
// holds is dropped (DLE CAN) before the end of the sound (DLE ETX), so nothing plays into
// the dead line. After NO CARRIER the modem has left the sound on its own.
TEST(VoiceCallEnd, TheFarEndGoingEndsThePlay) {
    struct Case {
        const char* what;
        std::function<void(ModemExchange&)> hangUp;
        int soundEnds;  // DLE CAN then DLE ETX
    };
    const Case cases[] = {
        {"DLE b", [](ModemExchange& e) { e.Inject("200", "\x10" "b"); }, 1},
        {"DLE d", [](ModemExchange& e) { e.Inject("200", "\x10" "d"); }, 1},
        {"DLE s", [](ModemExchange& e) { e.Inject("200", "\x10" "s"); }, 1},
        {"DLE h", [](ModemExchange& e) { e.Inject("200", "\x10" "h"); }, 1},
        {"NO CARRIER", [](ModemExchange& e) { e.DropCall("100"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModemFixture f;
        f.exchange.SetPhone("100", 1);
        kova_test::TempDir dir;
        const std::vector<uint8_t> sound = Sound(16000 * 60);
        CTapiVoiceLine line(FastTimings(), FastVoice());
        int result = -1;
        std::thread player([&] { result = line.PlayToNumber("200 modem", "100", WriteClip(dir, sound), -1, {}); });
        ASSERT_TRUE(WaitUntil([&] { return f.exchange.VoiceSent("200").size() > 0; }));
        f.exchange.Inject("200", "\x10" "q");  // a code that means nothing for the play
        c.hangUp(f.exchange);
        player.join();
        EXPECT_EQ(result, 1);
        EXPECT_LT(f.exchange.VoiceSent("200").size(), sound.size());
        EXPECT_TRUE(WaitUntil([&] { return f.exchange.CountCommands("200", "ATH") == 1; }));
        // A cancel after the end would reach the modem as command text, uncounted.
        EXPECT_EQ(f.exchange.VoiceCancels("200"), c.soundEnds);
        EXPECT_EQ(f.exchange.VoiceEnds("200"), c.soundEnds);
        EXPECT_FALSE(line.IsOpen());
    }
}

TEST_F(VoiceCall, TheStopEventEndsThePlayAtOnce) {
    kova_test::TempDir dir;
    const std::vector<uint8_t> sound = Sound(16000 * 60);
    CTapiVoiceLine line(FastTimings(), FastVoice());
    Event stop;
    PlayInBackground(line, WriteClip(dir, sound), {&stop});
    ASSERT_TRUE(WaitUntil([&] { return f.exchange.VoiceSent("200").size() > 0; }));
    const auto start = std::chrono::steady_clock::now();
    stop.Set();
    EXPECT_EQ(Finish(), 0);
    // Far below the minute of sound left: the play waits on the stop event.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_TRUE(WaitUntil([&] { return f.exchange.VoiceCancels("200") == 1; })) << "what the modem holds is dropped";
    EXPECT_TRUE(WaitUntil([&] { return f.exchange.CountCommands("200", "ATH") == 1; }));
    EXPECT_FALSE(f.exchange.IsConnected("200"));
}

TEST_F(VoiceCall, TheStopEventEndsTheWaitForAnAnswer) {
    f.exchange.SetPhone("100", 0);  // nobody picks up
    kova_test::TempDir dir;
    CTapiVoiceLine line(FastTimings(), FastVoice());
    Event stop;
    PlayInBackground(line, WriteClip(dir, Sound(800)), {&stop});
    ASSERT_TRUE(WaitUntil([&] { return f.exchange.IsRinging("100"); }));
    stop.Set();
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(f.exchange.CountCommands("200", "AT+VTX"), 0);
    EXPECT_TRUE(WaitUntil([&] { return !f.exchange.IsRinging("100"); }));
}

// Calls that play nothing: each ends without sound and leaves the modem free.
TEST(VoiceCallEnd, CallsThatCannotPlayPlayNothing) {
    struct Case {
        const char* what;
        std::function<std::string(const kova_test::TempDir&)> clip;
        std::function<void(ModemExchange&)> setup;
        std::string device = "200 modem";
        bool dials = true;
    };
    const auto goodClip = [](const kova_test::TempDir& d) { return WriteClip(d, Sound(800)); };
    const auto none = [](ModemExchange&) {};
    const Case cases[] = {
        {"missing clip", [](const kova_test::TempDir& d) { return d.file("none.wav"); }, none},
        {"damaged clip",
         [](const kova_test::TempDir& d) {
             kova_test::WriteWholeFile(d.file("bad.wav"), "RIFF\xff\xff\xff\x7fWAVEfmt \x10");
             return d.file("bad.wav");
         },
         none},
        {"stereo clip", [](const kova_test::TempDir& d) { return WriteClip(d, Sound(800), PcmFormat(8000, 2, 16)); }, none},
        {"11,025 Hz clip", [](const kova_test::TempDir& d) { return WriteClip(d, Sound(800), PcmFormat(11025, 1, 16)); },
         none},
        {"no linear mode", goodClip,
         [](ModemExchange& e) { e.SetVoiceModes("200", {"131,\"8-BIT ULAW\",(8000),(0),(0)"}); }},
        {"busy", goodClip, [](ModemExchange& e) { e.SetBusy("100", true); }},
        {"no answer in time", goodClip, [](ModemExchange& e) { e.SetPhone("100", 0); }},
        {"no voice mode", goodClip, [](ModemExchange& e) { e.SetClasses("200", "0,1"); }, "200 modem", false},
        {"unknown modem", goodClip, none, "no such modem", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModemFixture f;
        f.exchange.SetPhone("100", 1);
        c.setup(f.exchange);
        kova_test::TempDir dir;
        VoiceCallTimings v = FastVoice();
        v.connectMs = 500;
        CTapiVoiceLine line(FastTimings(), v);
        EXPECT_EQ(line.PlayToNumber(c.device, "100", c.clip(dir), -1, {}), 0);
        EXPECT_EQ(f.exchange.CountCommands("200", "ATD"), c.dials ? 1 : 0);
        EXPECT_EQ(f.exchange.CountCommands("200", "AT+VTX"), 0);
        EXPECT_TRUE(f.exchange.VoiceSent("200").empty());
        EXPECT_FALSE(f.exchange.IsConnected("200"));
        EXPECT_FALSE(line.IsOpen());
    }
}
