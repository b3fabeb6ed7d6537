/*
 * Drives a V4L2 capture device through the V4l2Io interface, alternating its camera inputs on one
 * stream and handing converted frames to the base class's Deliver. BeginStream fixes the format
 * and shows input 0. Stream then waits in poll on the device and the stop event, dequeues each
 * ready buffer and passes it to HandleFrame. HandleFrame drops the settling frames after a switch,
 * converts the rest, switches input after a dwell and requeues the buffer. ioLock_ serialises
 * every device call between the stream thread and the picture and standard calls; the methods
 * named Locked expect it already held.
 */
#include "platform/capture/v4l2_capture_device.h"

#include <linux/videodev2.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/capture/v4l2_convert.h"
#include "platform/capture/video_standard.h"

namespace plat {
namespace {

// Indexed by the PictureControl value, so ranges_ and each row of levels_ line up with these ids.
constexpr uint32_t kControlIds[kPictureControls] = {V4L2_CID_BRIGHTNESS, V4L2_CID_CONTRAST,
                                                    V4L2_CID_HUE, V4L2_CID_SATURATION};

}  // namespace

V4l2CaptureDevice::V4l2CaptureDevice(std::string name, std::unique_ptr<V4l2Io> io)
    : CaptureDevice(std::move(name)), io_(std::move(io)), dib_(kCaptureFrameBytes) {
    // Ranges are queried once; a control the device lacks stays not present and is skipped
    // whenever levels are applied.
    for (int c = 0; c < kPictureControls; ++c) ranges_[c] = io_->QueryControl(kControlIds[c]);
    // -1 marks a level as never set, so no input switch touches that control until SetPictureLevel
    // gives it a value.
    for (auto& input : levels_) std::fill(std::begin(input), std::end(input), -1);
    inputs_ = io_->CameraInputs();
    // Only the first kCaptureInputs camera inputs are used; with none BeginStream refuses to
    // start, and with one HandleFrame never switches.
    if (inputs_.size() > kCaptureInputs) inputs_.resize(kCaptureInputs);
}

V4l2CaptureDevice::~V4l2CaptureDevice() { StopBeforeDestruction(); }

void V4l2CaptureDevice::ApplyLevelsLocked(int input) {
    for (int c = 0; c < kPictureControls; ++c) {
        if (levels_[input][c] < 0 || !ranges_[c].present) continue;
        io_->SetControl(kControlIds[c], ScaleLevelToControl(levels_[input][c], ranges_[c]));
    }
}

// Resetting the counter makes HandleFrame drop the next kSettleFrames frames as settling frames.
void V4l2CaptureDevice::SwitchInputLocked(int input) {
    current_ = input;
    framesSinceSwitch_ = 0;
    io_->SelectInput(inputs_[input]);
    ApplyLevelsLocked(input);
}

void V4l2CaptureDevice::SetPictureLevel(int input, PictureControl control, int level) {
    // Out-of-range inputs are ignored; the level is clamped to 0..kPictureLevelMax before it is
    // stored.
    if (input < 0 || input >= kCaptureInputs) return;
    const int c = static_cast<int>(control);
    std::lock_guard<std::mutex> l(ioLock_);
    levels_[input][c] = std::clamp(level, 0, kPictureLevelMax);
    // The controls are the decoder's, shared by both inputs: only the input on show now
    // takes the value at once; the other gets it at its next switch.
    if (input == current_ && ranges_[c].present)
        io_->SetControl(kControlIds[c], ScaleLevelToControl(levels_[input][c], ranges_[c]));
}

uint32_t V4l2CaptureDevice::GetVideoStandard() {
    std::lock_guard<std::mutex> l(ioLock_);
    uint64_t id = 0;
    if (!io_->GetStandard(&id)) return 0;
    return StandardBitOfV4l2(id);
}

bool V4l2CaptureDevice::SetVideoStandard(uint32_t bit) {
    // An unknown bit maps to 0 and is refused before the lock is taken.
    const uint64_t id = V4l2StandardOf(bit);
    if (id == 0) return false;
    std::lock_guard<std::mutex> l(ioLock_);
    return io_->SetStandard(id);
}

uint32_t V4l2CaptureDevice::AvailableVideoStandards() {
    std::lock_guard<std::mutex> l(ioLock_);
    return StandardMaskOfV4l2(io_->SupportedStandards());
}

bool V4l2CaptureDevice::BeginStream() {
    std::lock_guard<std::mutex> l(ioLock_);
    if (inputs_.empty()) return false;
    V4l2Format wanted;
    wanted.pixelFormat = V4L2_PIX_FMT_BGR24;
    wanted.width = kCaptureWidth;
    wanted.height = kCaptureHeight;
    // The driver may settle on another size or format; anything but kCaptureWidth x kCaptureHeight
    // in BGR24 or RGB24 is refused, since the fixed-size dib_ and CopyFrameToDib expect exactly
    // that.
    if (!io_->SetFormat(wanted, &format_)) return false;
    if (format_.width != kCaptureWidth || format_.height != kCaptureHeight) return false;
    if (format_.pixelFormat != V4L2_PIX_FMT_BGR24 && format_.pixelFormat != V4L2_PIX_FMT_RGB24)
        return false;
    // Selecting input 0 before streaming also applies its stored levels and starts the settle
    // count.
    SwitchInputLocked(0);
    return io_->StartStreaming(kBuffers);
}

void V4l2CaptureDevice::EndStream() {
    std::lock_guard<std::mutex> l(ioLock_);
    io_->StopStreaming();
}

void V4l2CaptureDevice::HandleFrame(const V4l2Buffer& buffer) {
    int deliverAs = -1;
    {
        std::lock_guard<std::mutex> l(ioLock_);
        const int shown = current_;
        // Post-increment: position is this frame's index since the last switch.
        const int position = framesSinceSwitch_++;
        if (position >= kSettleFrames &&
            CopyFrameToDib(buffer.data, buffer.bytesUsed, format_, dib_.data()))
            deliverAs = shown;
        // With kSettleFrames 2 and kFramesPerDwell 3, frames 0 and 1 after a switch are dropped
        // and 2, 3 and 4 are delivered. After frame 4 the counter reaches 5 and the other input is
        // selected. A frame that fails conversion still counts toward the dwell.
        if (inputs_.size() > 1 && framesSinceSwitch_ >= kSettleFrames + kFramesPerDwell)
            SwitchInputLocked(1 - shown);
        // Requeued at once; the frame now lives in dib_, so delivery does not hold the driver's
        // buffer.
        io_->Requeue(buffer.index);
    }
    // Outside the lock: the callback may take its time, and picture calls must not wait on it.
    if (deliverAs >= 0) Deliver(dib_.data(), deliverAs);
}

void V4l2CaptureDevice::Stream(Event& stop) {
    while (!stop.IsSet()) {
        pollfd fds[2] = {{io_->PollFd(), POLLIN, 0}, {stop.fd(), POLLIN, 0}};
        // Waits at most 1000 ms so the stop flag is rechecked even when neither descriptor becomes
        // readable.
        int n = poll(fds, 2, 1000);
        if (n < 0 && errno != EINTR) break;
        // Timeouts, EINTR and a signalled stop event all return to the loop test.
        if (n <= 0 || (fds[1].revents & POLLIN)) continue;
        // Drains every ready buffer before polling again; the lock is held only around the dequeue
        // so picture calls can interleave.
        for (;;) {
            if (stop.IsSet()) return;
            V4l2Buffer buffer;
            bool failed = false;
            bool got;
            {
                std::lock_guard<std::mutex> l(ioLock_);
                got = io_->Dequeue(&buffer, &failed);
            }
            if (failed) {
                stop.Wait(100);  // a device in trouble: do not spin
                break;
            }
            if (!got) break;
            HandleFrame(buffer);
        }
    }
}

}  // namespace plat
