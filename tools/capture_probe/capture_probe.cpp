// capture_probe: opens every capture device, counts the frames of each channel for a few
// seconds and prints the rate and the share of 8x8 blocks that change from frame to frame
// as the block frame coder finds them in its delta frames. Can write the last frame of
// channels to files.
//
//   capture_probe [--seconds N] [--write CHANNEL FILE.(bmp|ppm|png)]...
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "picture_file.h"
#include "platform/capture/capture_device.h"
#include "platform/capture/channel_numbering.h"
#include "lib/codec/block_frame_codec.h"

namespace {

// The number of 8x8 blocks in one frame. The printed share divides changed blocks by this per
// compared frame, and a delta frame counts as still when changed * 20 < kBlocks, that is, when
// under 5% of its blocks changed.
constexpr int kBlocks = kBlockCount;
// Each device feeds two channels, one per input bit, so the stats have room for two per possible
// device. Only the first 2 * count entries are ever printed or written.
constexpr int kChannels = 2 * plat::kMaxCaptureDevices;

// One per channel. The device's capture callback writes it under `lock`. main reads it only after
// every device has been stopped.
struct ChannelStats {
    std::mutex lock;
    uint64_t frames = 0;
    uint64_t comparedFrames = 0;
    // The sum of changed blocks over the compared (delta) frames only, so dividing by
    // comparedFrames * kBlocks gives the average share.
    uint64_t changedBlocks = 0;
    uint64_t stillFrames = 0;  // frames with under 5% of blocks changed
    // The remote video coder of this channel, as it would code the camera's buffers.
    CBlockFrameCodec codec;
    // `coded` is Encode's output buffer, sized to one raw frame. `last` holds a copy of the newest
    // frame for --write.
    std::vector<uint8_t> coded = std::vector<uint8_t>(plat::kCaptureFrameBytes);
    std::vector<uint8_t> last = std::vector<uint8_t>(plat::kCaptureFrameBytes);
};

// Passed as the user pointer to Start. main keeps every context in `contexts` until it returns, so
// the pointer stays valid while frames arrive.
struct DeviceContext {
    int channels[2];
    ChannelStats* stats;
};

// The low bit of the first input byte picks which of the device's two channels a frame belongs to.
// A channel outside the stats array is dropped without counting.
int OnFrame(const uint8_t* frame, const uint8_t* input, void* user) {
    auto* device = static_cast<DeviceContext*>(user);
    const int channel = device->channels[*input & 1];
    if (channel < 0 || channel >= kChannels) return 0;
    ChannelStats& s = device->stats[channel];
    std::lock_guard<std::mutex> l(s.lock);
    FrameCodecHeader header{};
    int bytes = 0;
    // Only a successful encode that produced a delta frame adds to the comparison. A key frame or
    // a failed Encode still counts in `frames` and still replaces `last`.
    if (s.codec.Encode(&header, frame, s.coded.data(), static_cast<int>(s.coded.size()), &bytes) &&
        header.keyFrame == 0) {
        // Taken as the count of changed blocks. For example, codedHeight 48 gives 6, which is a
        // still frame when 120 < kBlocks.
        const int changed = header.codedHeight / 8;
        ++s.comparedFrames;
        s.changedBlocks += static_cast<uint64_t>(changed);
        if (changed * 20 < kBlocks) ++s.stillFrames;
    }
    ++s.frames;
    // Copied on every frame, so after Stop `last` holds the channel's newest frame.
    std::memcpy(s.last.data(), frame, s.last.size());
    return 0;
}

void Usage() {
    std::fprintf(stderr, "usage: capture_probe [--seconds N] [--write CHANNEL FILE.(bmp|ppm|png)]...\n");
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 3;
    std::vector<std::pair<int, std::string>> writes;
    // --seconds takes one value and --write takes two. An unknown argument, or a flag without its
    // values, prints the usage and exits with 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            // atof gives 0 for text that is not a number, and the range check below rejects 0.
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--write") == 0 && i + 2 < argc) {
            // atoi gives 0 for text that is not a number, so such a --write targets channel 0.
            writes.emplace_back(std::atoi(argv[i + 1]), argv[i + 2]);
            i += 2;
        } else {
            Usage();
            return 2;
        }
    }
    if (seconds <= 0 || seconds > 3600) {
        Usage();
        return 2;
    }

    std::vector<std::string> names = plat::ListCaptureDevices();
    std::vector<std::unique_ptr<plat::CaptureDevice>> devices;
    std::vector<std::unique_ptr<DeviceContext>> contexts;
    // Allocated before any device starts, sized for the maximum device count, so a callback's
    // channel index falls inside it.
    auto stats = std::make_unique<ChannelStats[]>(kChannels);
    for (const std::string& name : names) {
        auto device = plat::OpenCaptureDevice(name);
        if (!device) {
            std::printf("%s: cannot open\n", name.c_str());
            continue;
        }
        devices.push_back(std::move(device));
    }
    // Channel numbers come from each device's rank among the devices that opened, not among all
    // listed names.
    const int count = static_cast<int>(devices.size());
    for (int rank = 0; rank < count; ++rank) {
        auto context = std::make_unique<DeviceContext>();
        context->channels[0] = plat::ChannelOfInput(rank, count, 0);
        context->channels[1] = plat::ChannelOfInput(rank, count, 1);
        context->stats = stats.get();
        // A device that fails to start keeps its rank and context, so the other devices' channel
        // numbers do not shift. Its channels just report zero frames.
        if (!devices[rank]->Start(OnFrame, context.get()))
            std::printf("%s: cannot start\n", devices[rank]->name().c_str());
        else
            std::printf("%s: channels %d and %d\n", devices[rank]->name().c_str(), context->channels[0],
                        context->channels[1]);
        contexts.push_back(std::move(context));
    }
    if (count == 0) {
        std::printf("no capture device\n");
        return 1;
    }
    // Frames are counted on the devices' callbacks while main only waits.
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    // Every device is stopped before the stats are read below.
    for (auto& device : devices) device->Stop();

    std::printf("channel  frames/s  blocks changed per delta frame  delta frames under 5%%\n");
    for (int c = 0; c < 2 * count; ++c) {
        ChannelStats& s = stats[c];
        // For example, 10 delta frames with 300 changed blocks in total and a kBlocks of 1200 give
        // 100 * 300 / 12000 = 2.5%. With no delta frames the share prints as 0.
        const double share =
            s.comparedFrames ? 100.0 * s.changedBlocks / (double(s.comparedFrames) * kBlocks) : 0;
        const double still = s.comparedFrames ? 100.0 * s.stillFrames / double(s.comparedFrames) : 0;
        // The rate divides by the requested duration, not the measured one.
        std::printf("%7d  %8.1f  %29.2f%%  %21.0f%%\n", c, s.frames / seconds, share, still);
    }
    int status = 0;
    for (const auto& [channel, path] : writes) {
        // A channel beyond the opened devices, or one that never delivered a frame, has no picture
        // to write.
        if (channel < 0 || channel >= 2 * count || stats[channel].frames == 0) {
            std::fprintf(stderr, "channel %d has no frame\n", channel);
            status = 1;
            continue;
        }
        std::string error;
        if (!capture_probe::WriteFramePicture(path, stats[channel].last.data(), &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            status = 1;
        } else {
            std::printf("channel %d written to %s\n", channel, path.c_str());
        }
    }
    // 1 if any requested picture could not be written, otherwise 0.
    return status;
}
