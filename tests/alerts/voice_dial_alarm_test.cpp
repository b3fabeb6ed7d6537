/*
 * Tests the voice-dial alarm against a simulated exchange. Before each test the fixture registers
 * three modems and gives two numbers telephones. It then writes the exchange's modem list into a
 * temporary folder and publishes it through KOVA_MODEM_LIST. Each test sets up a CVoiceDialAlarm
 * with numbers and WAV clips, runs it, and reads back the dial commands and voice bytes the
 * exchange recorded for modem 200. One test checks call order and clip content when the middle
 * call fails. The other sets the stop event as soon as voice starts to flow.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "lib/alerts/voice_dial_alarm.h"
#include "modem_exchange.h"
#include "platform/audio/wave_clip.h"
#include "temp_dir.h"

namespace {

// Telephones on 100 and 300 pick up at once; the alarm calls them with modem 200.
class VoiceDialAlarmRun : public ::testing::Test {
protected:
    VoiceDialAlarmRun() {
        for (const char* n : {"100", "200", "300"}) exchange.AddModem(n);
        exchange.SetRingIntervalMs(20);
        exchange.SetPhone("100", 1);
        exchange.SetPhone("300", 1);
        // The destructor removes the variable again, so the list path does not outlive the
        // temporary folder.
        setenv("KOVA_MODEM_LIST", exchange.WriteModemList(dir.path()).c_str(), 1);
    }
    ~VoiceDialAlarmRun() override { unsetenv("KOVA_MODEM_LIST"); }

    // Every byte of a clip holds the same fill value, so each clip's samples can be told apart in
    // the exchange's voice output. The clip is written as 8 kHz mono 16-bit PCM, and its path is
    // returned.
    std::string Clip(const std::string& name, uint8_t fill, size_t bytes) {
        const std::vector<uint8_t> sound(bytes, fill);
        const std::string path = dir.file(name);
        WaveClip::Write(path, plat::PcmFormat(8000, 1, 16), sound.data(), static_cast<uint32_t>(sound.size()));
        return path;
    }

    kova_test::TempDir dir;
    ModemExchange exchange;
};

// Keeps only the dial commands from modem 200's log, dropping set-up and hang-up commands.
std::vector<std::string> Dialled(const ModemExchange& e) {
    std::vector<std::string> numbers;
    for (const std::string& c : e.Commands("200"))
        if (c.rfind("ATD", 0) == 0) numbers.push_back(c);
    return numbers;
}

TEST_F(VoiceDialAlarmRun, CallsEveryEntryInOrderWithItsClip) {
    CVoiceDialAlarm job;
    job.SetEnabled(true);
    ASSERT_TRUE(job.SetSettings(VoiceDialSettings{
        "200 modem", {{"300", Clip("a.wav", 0x10, 80)}, {"555", Clip("b.wav", 2, 80)}, {"100", Clip("c.wav", 3, 80)}}}));
    plat::Event stop;
    // The run still returns 1 although one of its three calls fails.
    EXPECT_EQ(job.Clone()->Run(stop), 1);
    // 555 has no telephone: that call fails and the next follows.
    EXPECT_EQ(Dialled(exchange), (std::vector<std::string>{"ATD300;", "ATD555;", "ATD100;"}));
    // Each answered call delivers 1600 bytes, twenty copies of its 80-byte clip. The clip with
    // fill 2 belongs to 555, which never answers, so it must not appear.
    std::vector<uint8_t> expected(20 * 80, 0x10);
    expected.insert(expected.end(), 20 * 80, 3);
    EXPECT_EQ(exchange.VoiceSent("200"), expected);
}

TEST_F(VoiceDialAlarmRun, TheStopEventEndsTheCallAndTheRun) {
    CVoiceDialAlarm job;
    job.SetEnabled(true);
    ASSERT_TRUE(job.SetSettings(
        VoiceDialSettings{"200 modem", {{"100", Clip("long.wav", 1, 16000 * 30)}, {"300", Clip("b.wav", 2, 80)}}}));
    plat::Event stop;
    // The stopper polls until the first voice bytes reach the exchange, so the stop lands in the
    // middle of the call to 100.
    std::thread stopper([&] {
        while (exchange.VoiceSent("200").empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop.Set();
    });
    EXPECT_EQ(job.Run(stop), 1);
    stopper.join();
    // Only 100 was dialled: the stop ends the run before 300 is called.
    EXPECT_EQ(Dialled(exchange), std::vector<std::string>{"ATD100;"});
}

}  // namespace
