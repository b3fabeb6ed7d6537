/*
 * Makes one SyntheticCamera per input at construction and serves their frames while streaming.
 * Stream joins the process's SyntheticClock with a period covering one frame of every input, then
 * blocks until stop is set and leaves. The clock's thread calls ProduceFrames, which copies each
 * input's levels under levelLock_, steps a xorshift noise seed and delivers each camera's
 * NextFrame. The video standard lives in a process-wide map keyed by device index, so it outlasts
 * a device object.
 */
#include "platform/capture/synthetic_device.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/base/systime.h"
#include "platform/capture/channel_numbering.h"
#include "platform/capture/synthetic_clock.h"
#include "platform/capture/synthetic_scenes.h"
#include "platform/capture/video_standard.h"

namespace plat {
namespace {

// A card keeps its standard while it is closed and reopened; so do synthetic devices.
std::mutex g_standardLock;
// A function-local static, built on first use; every access holds g_standardLock.
std::map<int, uint32_t>& Standards() {
    static std::map<int, uint32_t> standards;
    return standards;
}

}  // namespace

// An unset or empty variable, trailing text, or a value below 1 gives 30, and larger values are
// capped: "25fps" gives 30 and "5000" gives 1000.
int SyntheticCaptureDevice::FramesPerSecond() {
    const char* text = std::getenv("KOVA_SYNTHETIC_FPS");
    if (text == nullptr || *text == '\0') return 30;
    char* end = nullptr;
    long fps = std::strtol(text, &end, 10);
    if (*end != '\0' || fps < 1) return 30;
    return static_cast<int>(std::min(fps, 1000L));
}

SyntheticCaptureDevice::SyntheticCaptureDevice(int index, int count)
    : CaptureDevice(CaptureDeviceName(index)), index_(index) {
    for (int input = 0; input < kCaptureInputs; ++input) {
        const int channel = ChannelOfInput(index, count, input);
        // Cameras are numbered over all devices' inputs: with two inputs, device 1 input 0 is
        // camera 2. The scene is the camera number modulo the scene kinds, and the variant adds
        // the input to the quotient.
        const int camera = index * kCaptureInputs + input;
        cameras_[input] = std::make_unique<SyntheticCamera>(camera % kSyntheticSceneKinds,
                                                            camera / kSyntheticSceneKinds + input, channel);
        SyntheticCamera::DefaultLevels(levels_[input]);
    }
}

SyntheticCaptureDevice::~SyntheticCaptureDevice() { StopBeforeDestruction(); }

void SyntheticCaptureDevice::SetPictureLevel(int input, PictureControl control, int level) {
    if (input < 0 || input >= kCaptureInputs) return;
    std::lock_guard<std::mutex> l(levelLock_);
    levels_[input][static_cast<int>(control)] = std::clamp(level, 0, kPictureLevelMax);
}

uint32_t SyntheticCaptureDevice::GetVideoStandard() {
    std::lock_guard<std::mutex> l(g_standardLock);
    auto it = Standards().find(index_);
    // A device whose standard was never set reports kStdNtscM.
    return it == Standards().end() ? kStdNtscM : it->second;
}

bool SyntheticCaptureDevice::SetVideoStandard(uint32_t bit) {
    // Bits with no V4L2 standard are refused and leave the stored standard as it was.
    if (V4l2StandardOf(bit) == 0) return false;
    std::lock_guard<std::mutex> l(g_standardLock);
    Standards()[index_] = bit;
    return true;
}

uint32_t SyntheticCaptureDevice::AvailableVideoStandards() { return AllStandardBits(); }

void SyntheticCaptureDevice::Stream(Event& stop) {
    // Each call delivers one frame of each input, one after the other: the device's rate is
    // kept and it is called half as often, which is most of what an idle frame costs.
    const auto period = std::chrono::nanoseconds(int64_t{kCaptureInputs} * 1'000'000'000 / FramesPerSecond());
    // The odd multiplier keeps the seed nonzero for every index from 0 up, which xorshift needs:
    // from zero it would stay zero.
    noise_ = 0x2545F491u * static_cast<uint32_t>(index_ + 1);
    captionSecond_ = -1;
    SyntheticClock& clock = SyntheticClock::Instance();
    // The lambda holds stop by reference. That lasts because Leave, which returns only once
    // produce can no longer run, comes before Stream returns.
    const int member = clock.Join(period, [this, &stop] { ProduceFrames(stop); });
    stop.Wait(kInfinite);
    clock.Leave(member);
}

void SyntheticCaptureDevice::ProduceFrames(Event& stop) {
    const int64_t second = TimeNow();
    // The caption text is formatted once per second of wall time; the -1 set in Stream forces it
    // on the first call.
    if (second != captionSecond_) {
        captionSecond_ = second;
        caption_ = FormatLocalTime("%Y-%m-%d %H:%M:%S", second);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // Stop is checked between inputs, so a stop skips the remaining inputs of the call.
    for (int input = 0; input < kCaptureInputs && !stop.IsSet(); ++input) {
        int levels[kPictureControls];
        {
            std::lock_guard<std::mutex> l(levelLock_);
            // Copied under the lock so a concurrent SetPictureLevel cannot change the levels
            // mid-copy; the camera gets them outside the lock.
            std::copy(std::begin(levels_[input]), std::end(levels_[input]), levels);
        }
        cameras_[input]->SetLevels(levels);
        // An xorshift32 step with shifts 13, 17 and 5, so each input of a call gets its own noise
        // value.
        noise_ ^= noise_ << 13;
        noise_ ^= noise_ >> 17;
        noise_ ^= noise_ << 5;
        Deliver(cameras_[input]->NextFrame(seconds, caption_.c_str(), noise_), input);
    }
}

}  // namespace plat
