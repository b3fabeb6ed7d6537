/*
 * Tests VideoWriter by writing AVI files and reading them back through ffprobe and ffmpeg:
 * container, codec, size, rate, frame count and decoded pictures against the ones written. One
 * parameterized test takes each encoder in kCases through runs of 0, 1 and 25 frames, skipping
 * encoders not installed; the other tests cover top-down rows, the CVID code, refused input, a
 * file size limit standing in for a full disk, and a file past 1 GiB, which runs only when
 * KOVA_LONG_TESTS is set.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "file_size_limit.h"
#include "platform/video/video_writer.h"
#include "temp_dir.h"
#include "video_probe.h"

namespace {

using plat::RowOrder;
using plat::VideoCompressor;
using plat::VideoStreamFormat;
using plat::VideoWriter;
using video_test::Bytes;

struct Case {
    const char* encoder;
    const char* codecName;   // as ffprobe names the stream's codec
    double maxDifference;    // mean difference per byte of a decoded frame (0: exact)
};

// Every kind the compressor choice must offer: Motion JPEG, MPEG-4 Part 2, H.264, lossless,
// uncompressed.
const Case kCases[] = {
    {"mjpeg", "mjpeg", 4.0},  {"mpeg4", "mpeg4", 4.0},       {"libx264", "h264", 4.0},
    {"ffv1", "ffv1", 0.0},    {"rawvideo", "rawvideo", 0.0},
};

// Asked of the encoder itself: the whole list opens every encoder once, which is slow under
// the sanitizers.
bool Installed(const char* encoder) { return plat::VideoEncoder().Open(VideoStreamFormat{}, VideoCompressor{encoder}); }

// Writes `frames` frames of MakePicture(i), handed bottom-up as the programs keep them.
bool WriteRun(VideoWriter& w, int frames) {
    // Each picture is made top-down and then flipped, so the writer must turn it back; the first
    // refused frame ends the run with false.
    for (int i = 0; i < frames; ++i) {
        const Bytes dib = video_test::FlipRows(video_test::MakePicture(i), 640, 480);
        if (!w.WriteFrame(dib.data(), dib.size(), RowOrder::BottomUp)) return false;
    }
    return true;
}

class WriterCase : public ::testing::TestWithParam<Case> {};

TEST_P(WriterCase, RunsOfNoneOneAndManyFramesReadBackWithTheirPictures) {
    const Case c = GetParam();
    if (!Installed(c.encoder)) GTEST_SKIP() << c.encoder << " is not installed";
    kova_test::TempDir dir;
    for (int frames : {0, 1, 25}) {
        SCOPED_TRACE(frames);
        // Each encoder and frame count gets its own file, for example "mjpeg25.avi".
        const std::string path = dir.file(std::string(c.encoder) + std::to_string(frames) + ".avi");
        VideoWriter w;
        // The writer is opened for 640x480 at 10/1, which Probe must report back exactly below.
        ASSERT_TRUE(w.Open(path, VideoStreamFormat{640, 480, 10, 1}, VideoCompressor{c.encoder, 9000, 15}))
            << w.LastError();
        ASSERT_TRUE(WriteRun(w, frames)) << w.LastError();
        ASSERT_TRUE(w.Close()) << w.LastError();
        EXPECT_EQ(w.FramesWritten(), frames);

        const video_test::ProbedStream s = video_test::Probe(path);
        ASSERT_TRUE(s.read);
        EXPECT_EQ(s.codecType, "video");
        EXPECT_EQ(s.codecName, c.codecName);
        EXPECT_EQ(s.width, 640);
        EXPECT_EQ(s.height, 480);
        EXPECT_EQ(s.frameRate, "10/1");
        // Even a run of 0 frames must leave a file ffprobe reads as AVI, with 0 frames.
        EXPECT_EQ(s.frames, frames);
        if (frames == 0) continue;
        // The last frame, so a shifted or reordered run shows; compared the right way up.
        const Bytes decoded = video_test::DecodeFrame(path, frames - 1);
        const Bytes source = video_test::MakePicture(frames - 1);
        const double diff = video_test::MeanDifference(decoded, source);
        ASSERT_GE(diff, 0) << "no frame decoded";
        EXPECT_LE(diff, c.maxDifference);
        // A lossy frame may differ by 4 per byte, while the flipped source must differ by over 20,
        // so an upside-down frame cannot pass within the tolerance.
        EXPECT_GT(video_test::MeanDifference(decoded, video_test::FlipRows(source, 640, 480)), 20.0)
            << "the picture is upside down";
        if (frames > 1) {
            // The frame before differs only in its blocks, moved 16 pixels, so the difference must
            // pass the tolerance by more than 5; for exact encoders that means more than 5.
            EXPECT_GT(video_test::MeanDifference(decoded, video_test::MakePicture(frames - 2)), c.maxDifference + 5)
                << "another frame than the last came back";
        }
    }
}

// The name generator makes test names such as
// Compressors/WriterCase.RunsOfNoneOneAndManyFramesReadBackWithTheirPictures/mjpeg.
INSTANTIATE_TEST_SUITE_P(Compressors, WriterCase, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.encoder); });

TEST(VideoWriter, TopDownFramesComeOutTheSameWay) {
    kova_test::TempDir dir;
    const std::string path = dir.file("topdown.avi");
    VideoWriter w;
    // rawvideo at quality 0 with key frame interval 1, so the frame must come back exactly.
    ASSERT_TRUE(w.Open(path, VideoStreamFormat{640, 480, 10, 1}, VideoCompressor{"rawvideo", 0, 1}));
    const Bytes picture = video_test::MakePicture(3);
    // A TopDown frame is kept as given, so ffmpeg's top-down output must match it with a
    // difference of 0.
    ASSERT_TRUE(w.WriteFrame(picture.data(), picture.size(), RowOrder::TopDown));
    ASSERT_TRUE(w.Close());
    EXPECT_EQ(video_test::MeanDifference(video_test::DecodeFrame(path, 0), picture), 0.0);
}

TEST(VideoWriter, CinepakCodeOfTheControlWritesMotionJpegAtItsRate) {
    kova_test::TempDir dir;
    const std::string path = dir.file("control.avi");
    VideoWriter w;
    // CVID maps to mjpeg; the stream must still keep 320x240 and 15/1.
    ASSERT_TRUE(w.Open(path, VideoStreamFormat{320, 240, 15, 1}, plat::CompressorForCode("CVID", 9000, 15)));
    const Bytes small = video_test::MakePicture(0, 320, 240);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(w.WriteFrame(small.data(), small.size(), RowOrder::TopDown));
    ASSERT_TRUE(w.Close());
    const video_test::ProbedStream s = video_test::Probe(path);
    EXPECT_EQ(s.codecName, "mjpeg");
    EXPECT_EQ(s.width, 320);
    EXPECT_EQ(s.frameRate, "15/1");
    EXPECT_EQ(s.frames, 3);
    // Frame 2, the last of three alike, decoded at 320x240.
    EXPECT_LE(video_test::MeanDifference(video_test::DecodeFrame(path, 2, 320, 240), small), 4.0);
}

TEST(VideoWriter, RefusesWhatItCannotWrite) {
    kova_test::TempDir dir;
    VideoWriter w;
    const Bytes picture = video_test::MakePicture(0);
    // Writing before Open fails, while Close with nothing open succeeds.
    EXPECT_FALSE(w.WriteFrame(picture.data(), picture.size(), RowOrder::TopDown)) << "not open";
    EXPECT_TRUE(w.Close()) << "closing what is not open";
    const struct {
        VideoStreamFormat format;
        const char* encoder;
    } bad[] = {
        {{640, 480, 10, 1}, "no-such-encoder"}, {{640, 480, 10, 1}, "pcm_s16le"}, {{0, 480, 10, 1}, "mjpeg"},
        {{640, 100000, 10, 1}, "mjpeg"},        {{640, 480, 0, 1}, "mjpeg"},       {{640, 480, 10, -1}, "mjpeg"},
    };
    for (const auto& b : bad) {
        SCOPED_TRACE(b.encoder);
        // The same writer is reused after each refusal; it must stay closed with an error text
        // set.
        EXPECT_FALSE(w.Open(dir.file("bad.avi"), b.format, VideoCompressor{b.encoder, 5000, 15}));
        EXPECT_FALSE(w.LastError().empty());
        EXPECT_FALSE(w.IsOpen());
    }
    // The default format and compressor are accepted, as the next Open shows, so only the missing
    // folder makes this fail.
    EXPECT_FALSE(w.Open(dir.file("missing/folder.avi"), VideoStreamFormat{}, VideoCompressor{}));
    // No failed Open leaves a file, not even a partly written header.
    EXPECT_TRUE(kova_test::FilesIn(dir.path()).empty()) << "a failed open leaves no file";

    ASSERT_TRUE(w.Open(dir.file("size.avi"), VideoStreamFormat{}, VideoCompressor{}));
    // A frame one byte short and a null pointer are refused, yet the next whole frame is taken and
    // the file holds exactly one frame.
    EXPECT_FALSE(w.WriteFrame(picture.data(), picture.size() - 1, RowOrder::TopDown)) << "short frame";
    EXPECT_FALSE(w.WriteFrame(nullptr, picture.size(), RowOrder::TopDown));
    EXPECT_TRUE(w.WriteFrame(picture.data(), picture.size(), RowOrder::TopDown)) << "a wrong frame stops nothing";
    EXPECT_TRUE(w.Close());
    EXPECT_EQ(video_test::Probe(dir.file("size.avi")).frames, 1);
}

// A disk that fills up, as a file size limit: the frame that does not fit is refused, the
// ones before stay playable, and closing still writes the index.
TEST(VideoWriter, FullDiskKeepsTheFramesWrittenBefore) {
    for (const char* encoder : {"rawvideo", "mjpeg"}) {
        SCOPED_TRACE(encoder);
        kova_test::TempDir dir;
        const std::string path = dir.file("full.avi");
        VideoWriter w;
        int written = 0;
        bool closed = true;
        {
            // Five uncompressed frames and a half, or many more compressed ones.
            kova_test::ScopedFileSizeLimit limit(std::string(encoder) == "rawvideo" ? 5 * 921600 + 460800 : 400000);
            ASSERT_TRUE(w.Open(path, VideoStreamFormat{}, VideoCompressor{encoder, 10000, 15})) << w.LastError();
            for (int i = 0; i < 500; ++i) {
                const Bytes dib = video_test::FlipRows(video_test::MakePicture(i), 640, 480);
                // Frames are written until the first refusal; `written` counts only the frames
                // taken.
                if (!w.WriteFrame(dib.data(), dib.size(), RowOrder::BottomUp)) break;
                ++written;
            }
            // Fewer than 500 shows the limit was reached, more than 0 that at least one frame fit.
            ASSERT_LT(written, 500) << "the limit was never reached";
            ASSERT_GT(written, 0);
            EXPECT_FALSE(w.LastError().empty());
            const Bytes next = video_test::MakePicture(0);
            // After a failed write even a frame of the right size is refused.
            EXPECT_FALSE(w.WriteFrame(next.data(), next.size(), RowOrder::TopDown)) << "frames after a failure";
            // Close runs while the limit still holds, so the index is written under it too.
            closed = w.Close();
        }
        // Close reports false after a failed write, yet the file must read back with every frame
        // taken, the last one decodable within 4 per byte.
        EXPECT_FALSE(closed) << "closing reports the failed write";
        EXPECT_EQ(w.FramesWritten(), written);
        const video_test::ProbedStream s = video_test::Probe(path);
        ASSERT_TRUE(s.read);
        EXPECT_EQ(s.frames, written);
        const double diff = video_test::MeanDifference(video_test::DecodeFrame(path, written - 1),
                                                       video_test::MakePicture(written - 1));
        ASSERT_GE(diff, 0);
        EXPECT_LE(diff, 4.0);
    }
    // Not even the header fits: no file at all.
    kova_test::TempDir dir;
    VideoWriter w;
    {
        // 4096 bytes does not hold the header, so Open fails and no file is left.
        kova_test::ScopedFileSizeLimit limit(4096);
        EXPECT_FALSE(w.Open(dir.file("tiny.avi"), VideoStreamFormat{}, VideoCompressor{}));
    }
    EXPECT_TRUE(kova_test::FilesIn(dir.path()).empty());
}

// Past 1 GiB the file goes on in OpenDML parts; every frame must still be found. Long: set
// KOVA_LONG_TESTS=1 to run it (about 1.2 GB of disk for a moment).
TEST(VideoWriterLong, FilePastOneGibibyteReadsBackWhole) {
    if (!std::getenv("KOVA_LONG_TESTS")) GTEST_SKIP() << "set KOVA_LONG_TESTS=1 to run";
    kova_test::TempDir dir;
    const std::string path = dir.file("large.avi");
    // 1300 * 921,600 = 1,198,080,000 bytes, past 1 << 30 = 1,073,741,824.
    constexpr int kFrames = 1300;  // 921,600 bytes each: 1.2 GB
    VideoWriter w;
    ASSERT_TRUE(w.Open(path, VideoStreamFormat{}, VideoCompressor{"rawvideo", 0, 1}));
    Bytes pictures[4];
    // Four pictures are repeated in turn, so frames next to each other differ while only four are
    // kept in memory.
    for (int i = 0; i < 4; ++i) pictures[i] = video_test::MakePicture(i);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_TRUE(w.WriteFrame(pictures[i % 4].data(), pictures[i % 4].size(), RowOrder::TopDown)) << w.LastError();
    ASSERT_TRUE(w.Close()) << w.LastError();
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_GT(st.st_size, 1LL << 30);
    // The first part stays within what AVI 1.0 readers take (a signed 32-bit size; libavformat
    // ends it just past 1 GiB) and an OpenDML part ("AVIX") follows it.
    std::ifstream in(path, std::ios::binary);
    char head[12] = {}, next[12] = {};
    in.read(head, sizeof head);
    ASSERT_EQ(std::string(head, 4), "RIFF");
    ASSERT_EQ(std::string(head + 8, 4), "AVI ");
    // The RIFF size is little-endian in bytes 4 to 7 and counts what follows the 8-byte chunk
    // header, so the next RIFF chunk starts at 8 + firstSize.
    const uint32_t firstSize = uint32_t(uint8_t(head[4])) | uint32_t(uint8_t(head[5])) << 8 |
                               uint32_t(uint8_t(head[6])) << 16 | uint32_t(uint8_t(head[7])) << 24;
    // Below 2^31, the size is still positive when read as a signed 32-bit number.
    EXPECT_LT(firstSize, 1u << 31);
    in.seekg(8 + static_cast<std::streamoff>(firstSize));
    in.read(next, sizeof next);
    EXPECT_EQ(std::string(next, 4), "RIFF");
    EXPECT_EQ(std::string(next + 8, 4), "AVIX");
    const video_test::ProbedStream s = video_test::Probe(path);
    ASSERT_TRUE(s.read);
    EXPECT_EQ(s.frames, kFrames);
    // Frame 1299 is pictures[3], as 1299 % 4 = 3, and rawvideo must give it back exactly.
    EXPECT_EQ(video_test::MeanDifference(video_test::DecodeFrame(path, kFrames - 1), pictures[(kFrames - 1) % 4]), 0.0);
}

}  // namespace
