#include "platform/audio/play_sound.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/audio/wav_file.h"
#include "platform/audio/wave_device.h"
#include "platform/base/event.h"
#include "platform/base/text.h"

namespace plat {
namespace {

// One player thread for the process, started with the first sound. A new request sets
// `interrupt_`, which makes the playing sound stop at once; the thread then takes the new one.
class SoundPlayer {
public:
    ~SoundPlayer() {
        {
            std::lock_guard<std::mutex> l(lock_);
            quit_ = true;
            pending_.reset();
        }
        interrupt_.Set();
        wake_.Set();
        if (thread_.joinable()) thread_.join();
    }

    void Play(std::unique_ptr<WavClip> clip) {
        std::lock_guard<std::mutex> l(lock_);
        pending_ = std::move(clip);
        interrupt_.Set();
        wake_.Set();
        if (!thread_.joinable()) thread_ = std::thread([this] { Run(); });
    }

    void Stop() {
        std::lock_guard<std::mutex> l(lock_);
        pending_.reset();
        interrupt_.Set();
    }

private:
    void Run() {
        for (;;) {
            wake_.Wait();
            std::unique_ptr<WavClip> clip;
            {
                std::lock_guard<std::mutex> l(lock_);
                if (quit_) return;
                clip = std::move(pending_);
                wake_.Reset();
                interrupt_.Reset();
            }
            if (clip) PlayClip(*clip);
        }
    }

    void PlayClip(const WavClip& clip) {
        auto out = OpenWaveOut(clip.format);
        if (!out) return;
        // Write in tenths of a second so that an interruption is noticed promptly.
        size_t chunk = clip.format.avgBytesPerSec / 10;
        chunk -= chunk % clip.format.blockAlign;
        if (chunk == 0) chunk = clip.format.blockAlign;
        for (size_t pos = 0; pos < clip.data.size(); pos += chunk) {
            const size_t n = std::min(chunk, clip.data.size() - pos);
            if (!out->Write(clip.data.data() + pos, n, interrupt_)) return;
        }
        out->Drain(interrupt_);
    }

    std::mutex lock_;
    std::unique_ptr<WavClip> pending_;
    bool quit_ = false;
    Event wake_{true, false};
    Event interrupt_{true, false};
    std::thread thread_;
};

SoundPlayer& Player() {
    static SoundPlayer player;
    return player;
}

// The path comes from settings; keep it from forging lines on the error stream.
void ReportNotPlayed(const std::string& why) {
    std::fprintf(stderr, "sound not played: %s\n", ReplaceControlBytes(why, '?').c_str());
}

}  // namespace

bool PlaySoundFile(const std::string& path) {
    auto clip = std::make_unique<WavClip>();
    std::string error;
    if (!ReadWavFile(path, clip.get(), &error)) {
        ReportNotPlayed(error);
        return false;
    }
    if (!IsPlayablePcm(clip->format)) {
        ReportNotPlayed(path + " is not PCM sound of 8 or 16 bits");
        return false;
    }
    Player().Play(std::move(clip));
    return true;
}

bool PlaySoundSamples(const WaveFormat& format, std::vector<uint8_t> samples) {
    if (!IsPlayablePcm(format)) {
        ReportNotPlayed("samples that are not PCM sound of 8 or 16 bits");
        return false;
    }
    auto clip = std::make_unique<WavClip>();
    clip->format = format;
    // Half a sample frame at the end is dropped; the device takes whole frames only.
    samples.erase(samples.end() - static_cast<std::ptrdiff_t>(samples.size() % format.blockAlign), samples.end());
    clip->data = std::move(samples);
    Player().Play(std::move(clip));
    return true;
}

void StopSound() { Player().Stop(); }

}  // namespace plat
