#pragma once
// Test pictures for the video writer, and what the real peers (ffprobe, ffmpeg) read back
// from a written file.
#include <cstdint>
#include <string>
#include <vector>

namespace video_test {

using Bytes = std::vector<uint8_t>;

// A width x height 24-bit picture, blue-green-red, top row first: smooth ramps that tell the
// top from the bottom, blocks that move with `index`, so each frame of a run differs.
Bytes MakePicture(int index, int width = 640, int height = 480);
// The same picture with its rows in the other order.
Bytes FlipRows(const Bytes& picture, int width, int height);
// Mean absolute difference of two pictures of the same size, per byte; -1 when the sizes differ.
double MeanDifference(const Bytes& a, const Bytes& b);

struct ProbedStream {
    bool read = false;  // ffprobe read the file as AVI
    std::string codecType, codecName, frameRate;
    int width = 0, height = 0;
    long frames = -1;  // frames ffprobe decoded
};
ProbedStream Probe(const std::string& path);
// Runs a program (found on the PATH) by its argument vector and gathers what it writes to
// standard output; true when it exited with 0.
bool RunForOutput(std::vector<std::string> args, std::string& out);
// Frame `index` decoded by ffmpeg, as a top-down blue-green-red picture; empty on failure.
Bytes DecodeFrame(const std::string& path, int index, int width = 640, int height = 480);

}  // namespace video_test
