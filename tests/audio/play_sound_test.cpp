/*
 * Tests WAV parsing and sound playback. ParseWav is given files built byte by byte from the RIFF
 * layout: a padded odd-sized chunk, a range of damaged headers, and a data chunk cut short. The
 * playback tests force null audio devices in SetUp, so PlaySoundFile and PlaySoundSamples are
 * checked only for what they accept or refuse. TearDown stops any playing sound before restoring
 * the real devices.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/audio/play_sound.h"
#include "platform/audio/wav_file.h"
#include "platform/audio/wave_device.h"
#include "platform/base/little_endian.h"
#include "temp_dir.h"
#include "wav_bytes.h"

namespace {

using namespace wav_bytes;

// The declared data size equals the bytes present, and DataChunk fills each byte with its index
// modulo 256.
Bytes PcmWav(size_t dataBytes) { return Riff({FormatChunk(1, 1, 8000, 16), DataChunk(dataBytes, dataBytes)}); }

TEST(WavFile, ReadsFormatAndData) {
    // The chunk declares 3 bytes but carries a fourth pad byte. The parser must step over 4 bytes
    // to reach "fmt ".
    Bytes odd;  // an odd-sized chunk before the format, padded to an even length
    Tag(odd, "LIST");
    plat::AppendLe32(odd, 3);
    odd.insert(odd.end(), {'a', 'b', 'c', 0});
    const Bytes file = Riff({odd, FormatChunk(1, 2, 22050, 16), DataChunk(400, 400)});
    plat::WavClip clip;
    std::string error;
    ASSERT_TRUE(plat::ParseWav(file.data(), file.size(), &clip, &error)) << error;
    EXPECT_EQ(clip.format.channels, 2);
    EXPECT_EQ(clip.format.samplesPerSec, 22050u);
    EXPECT_EQ(clip.format.blockAlign, 4);
    ASSERT_EQ(clip.data.size(), 400u);
    // DataChunk writes each byte's index truncated to 8 bits, so byte 399 holds 143. This proves
    // the data was taken from the right offset.
    EXPECT_EQ(clip.data[399], static_cast<uint8_t>(399));
    EXPECT_TRUE(plat::IsPlayablePcm(clip.format));
}

TEST(WavFile, RefusesDamagedFiles) {
    Bytes shortFormat = FormatChunk(1, 1, 8000, 16);
    // Byte 4 is the low byte of the chunk size, which drops from 16 to 12.
    shortFormat[4] = 12;  // format chunk too short to hold a format
    Bytes hugeFormat = FormatChunk(1, 1, 8000, 16);
    // Byte 7 is the high byte of the size, giving 0x7F000010, far past the end of the file.
    hugeFormat[7] = 0x7F;
    // Zero channels make both blockAlign and avgBytesPerSec zero.
    Bytes zeroAlign = FormatChunk(1, 0, 8000, 16);
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"not RIFF", Bytes{'R', 'I', 'F', 'X', 4, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"not WAVE", Bytes{'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}},
        {"no chunks", Riff({})},
        {"no data", Riff({FormatChunk(1, 1, 8000, 16)})},
        {"data before format", Riff({DataChunk(4, 4), FormatChunk(1, 1, 8000, 16)})},
        {"short format", Riff({shortFormat, DataChunk(4, 4)})},
        {"format past the end", Riff({hugeFormat})},
        {"zero alignment", Riff({zeroAlign, DataChunk(4, 4)})},
        {"cut header", Bytes{'R', 'I', 'F', 'F', 0xFF, 0xFF, 0xFF, 0xFF, 'W', 'A', 'V', 'E', 'f', 'm', 't'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::WavClip clip;
        std::string error;
        EXPECT_FALSE(plat::ParseWav(c.bytes.data(), c.bytes.size(), &clip, &error));
        // Each refusal must also leave a reason in error.
        EXPECT_FALSE(error.empty());
    }
}

TEST(WavFile, KeepsTheWholeSamplesOfACutFile) {
    const Bytes whole = Riff({FormatChunk(1, 1, 8000, 16), DataChunk(1000, 1000)});
    // The data chunk is left with 499 bytes. Only whole 2-byte frames are kept, so 498 bytes
    // remain.
    const Bytes file(whole.begin(), whole.end() - 501);  // 499 data bytes left
    plat::WavClip clip;
    std::string error;
    ASSERT_TRUE(plat::ParseWav(file.data(), file.size(), &clip, &error)) << error;
    EXPECT_EQ(clip.data.size(), 498u);
}

class PlaySoundTest : public ::testing::Test {
protected:
    void SetUp() override { plat::ForceNullAudioDevices(true); }
    void TearDown() override {
        plat::StopSound();
        plat::ForceNullAudioDevices(false);
    }
    kova_test::TempDir dir_;
};

TEST_F(PlaySoundTest, RefusesWhatIsNotPcmWav) {
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("text.wav"), "this is not a sound file"));
    const Bytes gsm = Riff({FormatChunk(0x31, 1, 8000, 0), DataChunk(65, 65)});
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("gsm.wav"), std::string(gsm.begin(), gsm.end())));
    const Bytes mp3ish = {0xFF, 0xFB, 0x90, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("tune.mp3"), std::string(mp3ish.begin(), mp3ish.end())));
    EXPECT_FALSE(plat::PlaySoundFile(dir_.file("text.wav")));
    EXPECT_FALSE(plat::PlaySoundFile(dir_.file("gsm.wav")));
    EXPECT_FALSE(plat::PlaySoundFile(dir_.file("tune.mp3")));
    EXPECT_FALSE(plat::PlaySoundFile(dir_.file("missing.wav")));
    // A folder path is refused like a missing file.
    EXPECT_FALSE(plat::PlaySoundFile(dir_.path()));  // a folder
}

TEST_F(PlaySoundTest, PlaysPcmWavAndANewSoundReplacesTheOld) {
    // 320,000 bytes at 16,000 bytes per second is 20 s. The short clip is 0.1 s.
    const Bytes longClip = PcmWav(16000 * 20);  // 20 s
    const Bytes shortClip = PcmWav(1600);
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("long.wav"), std::string(longClip.begin(), longClip.end())));
    ASSERT_TRUE(kova_test::WriteWholeFile(dir_.file("short.wav"), std::string(shortClip.begin(), shortClip.end())));
    EXPECT_TRUE(plat::PlaySoundFile(dir_.file("long.wav")));
    // Each call is accepted while the previous sound is still playing, instead of being refused.
    EXPECT_TRUE(plat::PlaySoundFile(dir_.file("short.wav")));
    EXPECT_TRUE(plat::PlaySoundFile(dir_.file("long.wav")));
    // TearDown stops the 20 s clip at once; the test ends without waiting for it.
}

// Sound held in memory goes the same way as a file; a format the devices cannot take is
// refused, and samples ending in half a frame are played without that half.
TEST_F(PlaySoundTest, SamplesInMemoryPlayOnlyInAPlayableFormat) {
    plat::WaveFormat gsm = plat::PcmFormat(8000, 1, 16);
    // Only the tag differs from a playable PCM format.
    gsm.formatTag = plat::kWaveFormatGsm610;
    plat::WaveFormat badAlign = plat::PcmFormat(8000, 1, 16);
    badAlign.blockAlign = 0;
    EXPECT_FALSE(plat::PlaySoundSamples(gsm, std::vector<uint8_t>(100)));
    EXPECT_FALSE(plat::PlaySoundSamples(badAlign, std::vector<uint8_t>(100)));
    EXPECT_FALSE(plat::PlaySoundSamples(plat::PcmFormat(8000, 3, 16), std::vector<uint8_t>(100)));
    // Mono 16-bit frames are 2 bytes, so the odd last byte is left out but the call still
    // succeeds. Stereo frames are 4 bytes, so 3 bytes make no whole frame, and an empty buffer is
    // accepted too.
    EXPECT_TRUE(plat::PlaySoundSamples(plat::PcmFormat(8000, 1, 16), std::vector<uint8_t>(16001)));
    EXPECT_TRUE(plat::PlaySoundSamples(plat::PcmFormat(8000, 2, 16), std::vector<uint8_t>(3)));
    EXPECT_TRUE(plat::PlaySoundSamples(plat::PcmFormat(8000, 1, 16), {}));
}

}  // namespace
