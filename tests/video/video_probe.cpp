/*
 * Makes test pictures and reads written video back through the ffprobe and ffmpeg programs.
 * RunForOutput starts a program with its standard output on a pipe and gathers that output; Probe
 * parses ffprobe's key=value lines into a ProbedStream, and DecodeFrame takes ffmpeg's raw frame
 * bytes. Pictures are 3 bytes per pixel with rows packed without padding, so a 640x480 picture is
 * 921,600 bytes.
 */
#include "video_probe.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/support/peer_spawn.h"

extern char** environ;

namespace video_test {

// args is taken by value because argv points into its strings' own buffers, which must live until
// the spawn.
bool RunForOutput(std::vector<std::string> args, std::string& out) {
    int pipes[2];
    if (pipe(pipes) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes the read end
    // so it holds no copy of it.
    posix_spawn_file_actions_adddup2(&actions, pipes[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipes[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int r = kova_test::SpawnPeer(&pid, argv[0], &actions, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end before reading, so read returns 0 once the child's copy
    // closes; otherwise the loop would never see end of file.
    close(pipes[1]);
    if (r != 0) {
        close(pipes[0]);
        return false;
    }
    char buffer[65536];
    ssize_t n;
    while ((n = read(pipes[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<size_t>(n));
    close(pipes[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A signal or a nonzero exit gives false, with whatever was read still in `out`.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

Bytes MakePicture(int index, int width, int height) {
    Bytes p(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* px = &p[(static_cast<size_t>(y) * width + x) * 3];
            // Blocks are 80 pixels square in a checkerboard, moved 16 pixels left per index: at x
            // 0, y 0, index 0 gives (0 / 80) % 2 == 0, the 200 block, and index 5 gives 80 / 80 =
            // 1, the 40 one.
            const bool block = ((x + index * 16) / 80 + y / 80) % 2 == 0;
            // Channel 0 rises from 0 to 255 across the width and channel 1 down the rows, reaching
            // 255 at the last column and row.
            px[0] = static_cast<uint8_t>(x * 255 / (width - 1));
            px[1] = static_cast<uint8_t>(y * 255 / (height - 1));
            px[2] = static_cast<uint8_t>(block ? 200 : 40);
        }
    }
    return p;
}

Bytes FlipRows(const Bytes& picture, int width, int height) {
    Bytes out(picture.size());
    const size_t row = static_cast<size_t>(width) * 3;
    for (int y = 0; y < height; ++y)
        std::copy_n(picture.begin() + static_cast<long>(y * row), row, out.begin() + static_cast<long>((height - 1 - y) * row));
    return out;
}

// For {0, 10, 20} against {5, 10, 0} the result is (5 + 0 + 20) / 3, about 8.33; empty pictures
// also give -1.
double MeanDifference(const Bytes& a, const Bytes& b) {
    if (a.size() != b.size() || a.empty()) return -1;
    double sum = 0;
    for (size_t i = 0; i < a.size(); ++i) sum += std::abs(int(a[i]) - int(b[i]));
    return sum / static_cast<double>(a.size());
}

ProbedStream Probe(const std::string& path) {
    ProbedStream s;
    std::string out;
    // -count_frames makes ffprobe decode the stream to give nb_read_frames; only the first video
    // stream is looked at, and noprint_wrappers leaves bare key=value lines.
    if (!RunForOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                       "format=format_name:stream=codec_type,codec_name,width,height,r_frame_rate,nb_read_frames",
                       "-of", "default=noprint_wrappers=1", path},
                      out))
        return s;
    std::map<std::string, std::string> v;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        const size_t eq = line.find('=');
        // Lines without '=' are skipped; a key given twice keeps its last value.
        if (eq != std::string::npos) v[line.substr(0, eq)] = line.substr(eq + 1);
    }
    // A key missing from the output reads as an empty string here, so width and height become 0;
    // frames stays -1 when nb_read_frames is missing.
    s.read = v["format_name"] == "avi";
    s.codecType = v["codec_type"];
    s.codecName = v["codec_name"];
    s.frameRate = v["r_frame_rate"];
    s.width = std::atoi(v["width"].c_str());
    s.height = std::atoi(v["height"].c_str());
    if (v.count("nb_read_frames")) s.frames = std::atol(v["nb_read_frames"].c_str());
    return s;
}

Bytes DecodeFrame(const std::string& path, int index, int width, int height) {
    std::string out;
    // The select filter keeps frame number `index`, counted from 0; its comma is escaped because a
    // bare comma separates filters. The frame comes out top-down in bgr24 on standard output.
    if (!RunForOutput({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", "select=eq(n\\," + std::to_string(index) + ")",
                       "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "bgr24", "-"},
                      out) ||
        out.size() != static_cast<size_t>(width) * height * 3)
        return {};
    return Bytes(out.begin(), out.end());
}

}  // namespace video_test
