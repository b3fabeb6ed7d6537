/*
 * Runs the same coding work for eight cameras twice and requires identical results: first one
 * camera after another, then all on their own threads at once. Both passes share one CJpegCodec,
 * while each run has its own CBlockFrameCodec pair and buffers. So any state the JPEG codec
 * carries between calls must stay with the thread that made it. The damaged decodes each frame
 * check that a failing operation on one thread changes nothing for the others.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "lib/codec/block_frame_codec.h"
#include "lib/codec/jpeg_codec.h"
#include "tests/codec/codec_fixtures.h"

namespace {

using codec_fixtures::Bytes;
using codec_fixtures::MakeScene;

constexpr int kThreads = 8;
constexpr int kFrames = 12;

// What one camera's thread does: code a run of frames, decode them, and decode a damaged
// stream in between, whose failure must stay with that thread's operation.
struct CameraRun {
    std::vector<Bytes> pictures;
    std::vector<Bytes> streams;
    int damagedFailures = 0;
};

// Quality 50 + camera makes each camera's streams differ, so output crossed between threads shows
// as a mismatch. On any failure the run returns with the frames it has so far, which the
// frame-count assertion below catches.
CameraRun RunCamera(int camera, const CJpegCodec& shared) {
    CameraRun run;
    CBlockFrameCodec coder, decoder;
    coder.SetQuality(50 + camera);
    Bytes reference(kFrameBytes), output(kFrameBytes), scratch(kFrameBytes);
    for (int frame = 0; frame < kFrames; ++frame) {
        const Bytes picture = MakeScene(camera * 100 + frame);
        FrameCodecHeader header{};
        Bytes data(kFrameBytes);
        int bytes = 0;
        if (!coder.Encode(&header, picture.data(), data.data(), kFrameBytes, &bytes)) return run;
        data.resize(static_cast<size_t>(bytes));
        if (!decoder.Decode(&header, 50 + camera, reference.data(), data.data(), bytes, output.data())) return run;
        run.pictures.push_back(output);
        run.streams.push_back(data);

        int jpegBytes = 0;
        if (!shared.Compress(320, 240, 75, picture.data(), scratch.data(), kFrameBytes, &jpegBytes, 2)) return run;
        // Cut short (a warning while rows are read) and not a JPEG stream at all (a fatal
        // library error that unwinds out of libjpeg).
        const int cut = jpegBytes / 2;
        const uint8_t notJpeg[] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
        // The && means the second damaged stream is tried only if the first failed, so a frame
        // counts only when both decodes fail.
        if (!shared.Decompress(320, 240, 75, scratch.data(), cut, output.data(), kFrameBytes, nullptr, 2) &&
            !shared.Decompress(320, 240, 75, notJpeg, sizeof notJpeg, output.data(), kFrameBytes, nullptr, 2)) {
            ++run.damagedFailures;
        }
    }
    return run;
}

TEST(JpegCodecConcurrency, CamerasCodeAtTheSameTime) {
    const CJpegCodec shared;
    std::vector<CameraRun> expected;
    // The serial pass, on one thread, gives the reference each parallel run must match byte for
    // byte.
    for (int camera = 0; camera < kThreads; ++camera) expected.push_back(RunCamera(camera, shared));

    std::vector<CameraRun> parallel(kThreads);
    std::vector<std::thread> threads;
    for (int camera = 0; camera < kThreads; ++camera) {
        // camera is captured by value, and each thread writes only its own element of the presized
        // vector, so the threads never touch the same CameraRun.
        threads.emplace_back([&, camera] { parallel[camera] = RunCamera(camera, shared); });
    }
    for (std::thread& t : threads) t.join();

    for (int camera = 0; camera < kThreads; ++camera) {
        SCOPED_TRACE(camera);
        ASSERT_EQ(expected[camera].pictures.size(), static_cast<size_t>(kFrames));
        EXPECT_EQ(parallel[camera].streams, expected[camera].streams);
        EXPECT_EQ(parallel[camera].pictures, expected[camera].pictures);
        // Every frame's two damaged decodes must have failed inside the threads too.
        EXPECT_EQ(parallel[camera].damagedFailures, kFrames);
    }
}

}  // namespace
