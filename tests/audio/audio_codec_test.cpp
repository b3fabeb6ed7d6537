/*
 * Tests CAudioCodec, which turns 8 kHz 16-bit PCM into GSM 6.10, and the GsmDecoder that turns it
 * back. Every 640-byte PCM block (320 samples) becomes one 65-byte GSM block. A partial block is
 * dropped on either side. A one-second 1 kHz tone is encoded and decoded, and a Goertzel measure
 * checks that the tone still carries most of the energy at about its original level.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/audio/gsm_codec.h"
#include "server/capture/audio_codec.h"

namespace {

TEST(AudioCodec, ConvertsWholeBlocksOnly) {
    struct Case {
        int pcmBytes, gsmBytes;
    };
    // 1000 bytes hold one whole block and give 65 bytes, with the other 360 dropped. 600 bytes
    // give nothing. 16000 bytes are 25 blocks, giving 1625 bytes.
    const Case cases[] = {{640, 65}, {1000, 65}, {600, 0}, {16000, 1625}, {0, 0}, {1280, 130}};
    CAudioCodec codec;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pcmBytes);
        // The output has 16 spare bytes filled with 0xCC, so any write past the last block shows
        // at index gsmBytes.
        std::vector<uint8_t> pcm(c.pcmBytes, 0), gsm(c.gsmBytes + 16, 0xCC);
        int produced = -1;
        EXPECT_EQ(codec.Convert(pcm.data(), c.pcmBytes, gsm.data(), &produced), 1);
        EXPECT_EQ(produced, c.gsmBytes);
        EXPECT_EQ(gsm[c.gsmBytes], 0xCC);  // nothing written past the blocks
    }
    int produced = -1;
    uint8_t out[65];
    // A null source fails and resets the produced count to 0. A negative length also fails.
    EXPECT_EQ(codec.Convert(nullptr, 640, out, &produced), 0);
    EXPECT_EQ(produced, 0);
    EXPECT_EQ(codec.Convert(out, -1, out, &produced), 0);
}

TEST(AudioCodec, FormatsDescribePcmAndGsm) {
    CAudioCodec codec;
    const plat::WaveFormat& s = codec.SourceFormat();
    EXPECT_EQ(s.formatTag, 1);
    EXPECT_EQ(s.samplesPerSec, 8000u);
    EXPECT_EQ(s.avgBytesPerSec, 16000u);
    EXPECT_EQ(s.blockAlign, 2);
    EXPECT_EQ(s.bitsPerSample, 16);
    const plat::Gsm610WaveFormat& d = codec.DestinationFormat();
    EXPECT_EQ(d.format.formatTag, 0x31);
    EXPECT_EQ(d.format.avgBytesPerSec, 1625u);
    EXPECT_EQ(d.format.blockAlign, 65);
    EXPECT_EQ(d.format.extraSize, 2);
    EXPECT_EQ(d.samplesPerBlock, 320);
}

// Energy of `samples` at `hz` (Goertzel), relative to the total energy.
double ShareAt(const std::vector<int16_t>& samples, double hz) {
    // For an amplitude-A sine over N samples, the power is about (N·A/2)² and the total about
    // N·A²/2. Dividing 2·power by N·total therefore gives close to 1 for a pure tone at hz.
    const double w = 2 * M_PI * hz / 8000.0, coeff = 2 * std::cos(w);
    double s1 = 0, s2 = 0, total = 0;
    for (int16_t v : samples) {
        const double s0 = v + coeff * s1 - s2;
        s2 = s1;
        s1 = s0;
        total += double(v) * v;
    }
    const double power = s1 * s1 + s2 * s2 - coeff * s1 * s2;
    // Empty or silent input returns 0 instead of dividing by zero.
    return total > 0 ? 2 * power / (samples.size() * total) : 0;
}

TEST(AudioCodec, ToneSurvivesEncodeAndDecode) {
    const int n = 8000;  // one second
    std::vector<int16_t> tone(n);
    for (int i = 0; i < n; ++i) tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 1000 * i / 8000.0));
    CAudioCodec codec;
    // 16000 bytes / 640 = 25 blocks × 65 = 1625 bytes.
    std::vector<uint8_t> gsm(n * 2 / 640 * 65);
    int produced = 0;
    ASSERT_EQ(codec.Convert(reinterpret_cast<const uint8_t*>(tone.data()), n * 2, gsm.data(), &produced), 1);
    ASSERT_EQ(produced, 1625);

    plat::GsmDecoder decoder;
    std::vector<int16_t> decoded(n);
    ASSERT_EQ(decoder.Decode(gsm.data(), gsm.size(), reinterpret_cast<uint8_t*>(decoded.data())), 16000u);
    // Past the coder's start-up, the 1 kHz tone carries most of the energy, and the level is kept.
    std::vector<int16_t> steady(decoded.begin() + 640, decoded.end());
    // The first 640 samples, two blocks' worth, are left out above.
    EXPECT_GT(ShareAt(steady, 1000), 0.8);
    EXPECT_LT(ShareAt(steady, 2500), 0.05);
    double energy = 0;
    for (int16_t v : steady) energy += double(v) * v;
    const double rms = std::sqrt(energy / steady.size());
    // A sine of amplitude 8000 has an RMS of about 5657. The decoded level may lie anywhere from
    // half to one and a half times that.
    EXPECT_GT(rms, 8000 / std::sqrt(2.0) * 0.5);
    EXPECT_LT(rms, 8000 / std::sqrt(2.0) * 1.5);
}

TEST(AudioCodec, DecoderIgnoresAPartialBlock) {
    plat::GsmDecoder decoder;
    // Two whole blocks plus 30 bytes decode to 1280 bytes, with pcm[1280] left untouched. 64
    // bytes, less than one block, decode to nothing.
    std::vector<uint8_t> gsm(65 * 2 + 30, 0);
    std::vector<uint8_t> pcm(640 * 3, 0xCC);
    EXPECT_EQ(decoder.Decode(gsm.data(), gsm.size(), pcm.data()), 1280u);
    EXPECT_EQ(pcm[1280], 0xCC);
    EXPECT_EQ(decoder.Decode(gsm.data(), 64, pcm.data()), 0u);
}

}  // namespace
