/*
 * Tests CWaveRecorder, WaveClip and IsVoiceCallFormat. The recorder tests install a factory that
 * makes a ToneWaveIn, which hands out a fixed number of tone bytes and then raises done.
 * RecordTone can therefore stop the recorder just when everything has been given. The bytes given
 * are compared with what the recorder holds, what WaveClip::Write puts in the file, and what
 * WaveClip::Read gets back. The byte-built WaveClip::Read cases check which layouts are accepted
 * and that a refused read clears samples left from before.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/wave_clip.h"
#include "platform/audio/wave_device.h"
#include "platform/audio/wave_recorder.h"
#include "temp_dir.h"
#include "tone_wave_in.h"
#include "wav_bytes.h"

namespace {

using namespace wav_bytes;
using tone_wave_in::ToneWaveIn;

class WaveRecorderTest : public ::testing::Test {
protected:
    void TearDown() override {
        plat::SetWaveInFactoryForTest(nullptr);
        plat::ForceNullAudioDevices(false);
    }

    // Records a tone of `bytes` with `recorder` and stops once the device has given all.
    void RecordTone(CWaveRecorder& recorder, size_t bytes) {
        // Resetting these lets a second RecordTone in the same test compare only the new
        // recording.
        given.clear();
        done = false;
        // The byte count is captured by value, and given and done by reference. The device index
        // and format passed to the factory are ignored.
        plat::SetWaveInFactoryForTest([&, bytes](int, const plat::WaveFormat&) {
            return std::make_unique<ToneWaveIn>(bytes, &given, &done);
        });
        ASSERT_EQ(recorder.Start(0, plat::PcmFormat(8000, 1, 16)), 1);
        while (!done) std::this_thread::yield();
        EXPECT_EQ(recorder.Stop(), 1);
    }

    std::vector<uint8_t> given;
    std::atomic<bool> done{false};
    kova_test::TempDir dir;
};

// More than one block step of tone, written as a clip and read back unchanged; the file has
// exactly the standard 44-byte header and no temporary file is left beside it.
TEST_F(WaveRecorderTest, RecordedToneRoundTripsThroughAClipFile) {
    CWaveRecorder recorder;
    EXPECT_EQ(recorder.Capacity(), CWaveRecorder::kGrowBytes);
    // 40,000 bytes over the first block force exactly one growth, to twice kGrowBytes.
    const size_t bytes = CWaveRecorder::kGrowBytes + 40000;
    RecordTone(recorder, bytes);
    const uint8_t* data = nullptr;
    ASSERT_EQ(recorder.GetData(&data), bytes);
    EXPECT_EQ(recorder.Capacity(), 2 * CWaveRecorder::kGrowBytes);
    ASSERT_TRUE(std::equal(given.begin(), given.end(), data));
    // A second Stop returns 0.
    EXPECT_EQ(recorder.Stop(), 0) << "already stopped";

    const std::string path = dir.file("message.wav");
    const plat::WaveFormat format = plat::PcmFormat(8000, 1, 16);
    ASSERT_TRUE(WaveClip::Write(path, format, data, static_cast<uint32_t>(bytes)));
    // Samples whose size the header's 32-bit fields cannot hold make no file (nothing is read).
    EXPECT_FALSE(WaveClip::Write(dir.file("too long.wav"), format, data, UINT32_MAX - 35));
    // The write that succeeded leaves no temporary file beside it, and the one that failed leaves
    // no file at all.
    EXPECT_EQ(kova_test::FilesIn(dir.path()), std::vector<std::string>{"message.wav"});

    const std::string file = kova_test::ReadWholeFile(path);
    ASSERT_EQ(file.size(), 44 + bytes);
    // 44 bytes = 12 for RIFF/WAVE, 24 for the format chunk and 8 for the data chunk header. The
    // RIFF size built here covers only the format chunk, so it is overwritten at offset 4 with
    // bytes + 36.
    Bytes header = Riff({FormatChunk(1, 1, 8000, 16)});
    Tag(header, "data");
    plat::AppendLe32(header, static_cast<uint32_t>(bytes));
    plat::StoreLe32(header.data() + 4, static_cast<uint32_t>(bytes + 36));
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 44), header);

    WaveClip clip;
    ASSERT_TRUE(clip.Read(path)) << clip.LastError();
    EXPECT_EQ(clip.fileFormat.channels, 1);
    EXPECT_EQ(clip.fileFormat.samplesPerSec, 8000u);
    EXPECT_EQ(clip.fileFormat.bitsPerSample, 16);
    EXPECT_EQ(clip.outputFormat.avgBytesPerSec, 16000u);
    EXPECT_TRUE(IsVoiceCallFormat(clip.fileFormat));
    EXPECT_EQ(clip.samples, given);
    // FreeData empties the samples, so SampleBytes drops to 0.
    clip.FreeData();
    EXPECT_EQ(clip.SampleBytes(), 0u);

    // A second recording starts again at offset 0 in the grown block.
    RecordTone(recorder, 1000);
    // The block is not shrunk after a smaller recording.
    EXPECT_EQ(recorder.GetData(), 1000u);
    EXPECT_EQ(recorder.Capacity(), 2 * CWaveRecorder::kGrowBytes);
}

TEST_F(WaveRecorderTest, APieceThatCannotGrowTheBlockIsLostAndTheRestKept) {
    CWaveRecorder recorder;
    // The block cannot grow past its first size, while 40 pieces are offered.
    recorder.SetCapacityLimitForTest(CWaveRecorder::kGrowBytes);
    RecordTone(recorder, 40 * CWaveRecorder::kPieceBytes);
    const uint8_t* data = nullptr;
    // Only whole pieces fit within the limit. The data matches the start of what the device gave,
    // so the pieces that were lost are the later ones.
    const uint32_t fit = CWaveRecorder::kGrowBytes / CWaveRecorder::kPieceBytes * CWaveRecorder::kPieceBytes;
    ASSERT_EQ(recorder.GetData(&data), fit);
    EXPECT_TRUE(std::equal(data, data + fit, given.begin()));
}

TEST_F(WaveRecorderTest, WithoutSoundInputsTheNullDeviceRecordsSilence) {
    plat::ForceNullAudioDevices(true);
    // Preloading a stale name checks that EnumDevices clears the list when there are no inputs.
    std::vector<std::string> names{"stale"};
    EXPECT_EQ(CWaveRecorder::EnumDevices(names), 0);
    EXPECT_TRUE(names.empty());
    CWaveRecorder recorder;
    ASSERT_EQ(recorder.Start(0, plat::PcmFormat(8000, 1, 16)), 1);
    EXPECT_EQ(recorder.Stop(), 1);
    const uint8_t* data = nullptr;
    const uint32_t n = recorder.GetData(&data);
    // Whatever length the null device recorded, every byte is zero.
    EXPECT_TRUE(std::all_of(data, data + n, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(recorder.Start(0, plat::PcmFormat(8000, 3, 16)), 0) << "no device takes three channels";
}

TEST(WaveClip, ReadsOnlyWholePcmClips) {
    // An 18-byte format chunk with two extra trailing bytes: the reader must follow the declared
    // size to find the data chunk.
    Bytes fmt18 = FormatChunk(1, 1, 8000, 16);
    fmt18[4] = 18;
    fmt18.push_back(0);
    fmt18.push_back(0);
    // A LIST chunk holding only its 4-byte INFO tag.
    Bytes list;
    Tag(list, "LIST");
    plat::AppendLe32(list, 4);
    Tag(list, "INFO");
    // Declares 0xFFFFFFF0 data bytes but holds 8.
    Bytes hugeData = DataChunk(0xFFFFFFF0u, 8);
    Bytes hugeFormat = FormatChunk(1, 1, 8000, 16);
    plat::StoreLe32(hugeFormat.data() + 4, 0xFFFFFFF0u);
    Bytes hugeRiff = Riff({FormatChunk(1, 1, 8000, 16), DataChunk(8, 8)});
    // The RIFF size runs past the end of the file, yet the file is expected to be accepted.
    plat::StoreLe32(hugeRiff.data() + 4, 0xFFFFFFF0u);
    Bytes gsm = FormatChunk(0x31, 1, 8000, 0);
    struct Case {
        const char* name;
        Bytes file;
        bool accepted;
    };
    const Case cases[] = {
        {"plain", Riff({FormatChunk(1, 1, 8000, 16), DataChunk(8, 8)}), true},
        {"another chunk before the format", Riff({list, FormatChunk(1, 1, 8000, 16), DataChunk(8, 8)}), true},
        {"18-byte format chunk", Riff({fmt18, DataChunk(8, 8)}), true},
        {"RIFF size past the end", hugeRiff, true},
        {"empty file", {}, false},
        {"cut in the header", Bytes(hugeRiff.begin(), hugeRiff.begin() + 30), false},
        {"cut in the samples", Riff({FormatChunk(1, 1, 8000, 16), DataChunk(8, 6)}), false},
        {"huge data size", Riff({FormatChunk(1, 1, 8000, 16), hugeData}), false},
        {"huge format size", Riff({hugeFormat, DataChunk(8, 8)}), false},
        {"no data chunk", Riff({FormatChunk(1, 1, 8000, 16)}), false},
        {"GSM 6.10", Riff({gsm, DataChunk(65, 65)}), false},
        {"ADPCM", Riff({FormatChunk(2, 1, 8000, 4), DataChunk(8, 8)}), false},
        {"24-bit PCM", Riff({FormatChunk(1, 1, 8000, 24), DataChunk(9, 9)}), false},
    };
    kova_test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("clip.wav");
        ASSERT_TRUE(kova_test::WriteWholeFile(path, std::string(c.file.begin(), c.file.end())));
        WaveClip clip;
        // Accepting must replace these bytes, and refusing must leave no samples.
        clip.samples.assign(3, 1);  // left from an earlier read
        EXPECT_EQ(clip.Read(path), c.accepted) << clip.LastError();
        if (c.accepted) {
            // DataChunk wrote the bytes 0 to 7.
            EXPECT_EQ(clip.samples, (Bytes{0, 1, 2, 3, 4, 5, 6, 7}));
        } else {
            EXPECT_FALSE(clip.LastError().empty());
            EXPECT_EQ(clip.SampleBytes(), 0u);
        }
    }
    WaveClip clip;
    EXPECT_FALSE(clip.Read(dir.file("missing.wav")));
    // The error names the file that could not be read.
    EXPECT_NE(clip.LastError().find("missing.wav"), std::string::npos);
}

TEST(WaveClip, VoiceCallsTakeMono8kHz16BitClipsOnly) {
    struct Case {
        plat::WaveFormat format;
        bool voice;
    };
    // Each case changes one field of the mono 8 kHz 16-bit format: channels, rate or sample size.
    const Case cases[] = {
        {plat::PcmFormat(8000, 1, 16), true},
        {plat::PcmFormat(8000, 2, 16), false},
        {plat::PcmFormat(11025, 1, 16), false},
        {plat::PcmFormat(8000, 1, 8), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsVoiceCallFormat(c.format), c.voice) << c.format.channels << " " << c.format.samplesPerSec << " "
                                                        << c.format.bitsPerSample;
}

}  // namespace
