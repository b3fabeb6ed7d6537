/*
 * Drives ALSA PCM devices for the wave input and output classes, and lists the cards that can
 * record. AlsaPcm opens a device non-blocking with the caller's format and owns the handle.
 * AlsaWaveIn and AlsaWaveOut move whole frames with snd_pcm_readi and snd_pcm_writei. When the
 * device is not ready, they wait in poll on its descriptors together with the caller's stop event,
 * so a stop set on another thread ends the wait at once. Errors such as underruns go through
 * snd_pcm_recover before the loop tries again.
 */
#include "platform/audio/alsa_wave_device.h"

#include <alsa/asoundlib.h>
#include <poll.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace plat {
namespace {

// ALSA reports every failed open on stderr; a missing card is normal here (the null device
// takes over), so its library messages are kept quiet.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

// Installed once per process, by the first open or card listing, however many threads reach it.
void InstallQuietErrorHandler() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

}  // namespace

class AlsaPcm {
public:
    static std::unique_ptr<AlsaPcm> Open(const std::string& device, const WaveFormat& format,
                                         snd_pcm_stream_t stream) {
        InstallQuietErrorHandler();
        snd_pcm_t* pcm = nullptr;
        if (snd_pcm_open(&pcm, device.c_str(), stream, SND_PCM_NONBLOCK) < 0) return nullptr;
        // Any width other than 8 bits is opened as signed 16-bit little-endian.
        const snd_pcm_format_t sample = format.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        // Half a second of device buffer: enough against scheduling hiccups, short enough
        // that a replaced sound stops promptly.
        if (snd_pcm_set_params(pcm, sample, SND_PCM_ACCESS_RW_INTERLEAVED, format.channels,
                               format.samplesPerSec, 1, 500000) < 0) {
            snd_pcm_close(pcm);
            return nullptr;
        }
        // Only reached once the parameters are set; on failure the handle was closed above and the
        // caller gets null.
        return std::unique_ptr<AlsaPcm>(new AlsaPcm(pcm, format.blockAlign));
    }
    ~AlsaPcm() { snd_pcm_close(pcm_); }

    snd_pcm_t* get() const { return pcm_; }
    size_t frameBytes() const { return frameBytes_; }

    // Waits until the device can move data or `stop` is set; false on stop or failure.
    bool WaitReady(Event& stop, int timeoutMs = 500) {
        int n = snd_pcm_poll_descriptors_count(pcm_);
        if (n <= 0) return false;
        // One slot beyond the device's descriptors holds the stop event, so setting stop wakes
        // poll just as device readiness would.
        std::vector<pollfd> fds(static_cast<size_t>(n) + 1);
        snd_pcm_poll_descriptors(pcm_, fds.data(), static_cast<unsigned>(n));
        fds[n] = {stop.fd(), POLLIN, 0};
        int r = poll(fds.data(), fds.size(), timeoutMs);
        if (r < 0 && errno != EINTR) return false;
        // A timeout or an interrupted poll also returns true; the read and write loops then simply
        // try again.
        return !stop.IsSet();
    }

    // After an overrun, underrun or suspend: back to a running state; false when it cannot.
    bool Recover(long err) { return snd_pcm_recover(pcm_, static_cast<int>(err), 1) == 0; }

private:
    // A blockAlign of 0 would divide by zero in Read and Write, so it counts as one byte per
    // frame.
    AlsaPcm(snd_pcm_t* pcm, size_t frameBytes) : pcm_(pcm), frameBytes_(frameBytes ? frameBytes : 1) {}
    snd_pcm_t* pcm_;
    size_t frameBytes_;
};

std::unique_ptr<AlsaWaveIn> AlsaWaveIn::Open(const std::string& device, const WaveFormat& format) {
    auto pcm = AlsaPcm::Open(device, format, SND_PCM_STREAM_CAPTURE);
    if (!pcm) return nullptr;
    // A capture stream must be started before it fills. If starting fails, the pcm going out of
    // scope closes the device.
    if (snd_pcm_start(pcm->get()) < 0) return nullptr;
    return std::unique_ptr<AlsaWaveIn>(new AlsaWaveIn(std::move(pcm)));
}

AlsaWaveIn::AlsaWaveIn(std::unique_ptr<AlsaPcm> pcm) : pcm_(std::move(pcm)) {}
// Drops whatever was captured but not yet read.
AlsaWaveIn::~AlsaWaveIn() { snd_pcm_drop(pcm_->get()); }

size_t AlsaWaveIn::Read(uint8_t* buffer, size_t bytes, Event& stop) {
    const size_t frameBytes = pcm_->frameBytes();
    // Only whole frames are read: with blockAlign 4, a request for 1001 bytes asks for 250 frames,
    // and at most 1000 bytes come back.
    const size_t frames = bytes / frameBytes;
    size_t done = 0;
    while (done < frames && !stop.IsSet()) {
        snd_pcm_sframes_t n = snd_pcm_readi(pcm_->get(), buffer + done * frameBytes, frames - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == -EAGAIN || n == 0) {
            if (!pcm_->WaitReady(stop)) break;
        } else if (!pcm_->Recover(n)) {
            break;
        }
    }
    // Fewer bytes than requested mean either a stop or an error the device could not recover from.
    return done * frameBytes;
}

std::unique_ptr<AlsaWaveOut> AlsaWaveOut::Open(const std::string& device, const WaveFormat& format) {
    auto pcm = AlsaPcm::Open(device, format, SND_PCM_STREAM_PLAYBACK);
    if (!pcm) return nullptr;
    return std::unique_ptr<AlsaWaveOut>(new AlsaWaveOut(std::move(pcm)));
}

AlsaWaveOut::AlsaWaveOut(std::unique_ptr<AlsaPcm> pcm) : pcm_(std::move(pcm)) {}
AlsaWaveOut::~AlsaWaveOut() { snd_pcm_drop(pcm_->get()); }

bool AlsaWaveOut::Write(const uint8_t* data, size_t bytes, Event& stop) {
    const size_t frameBytes = pcm_->frameBytes();
    const size_t frames = bytes / frameBytes;
    size_t done = 0;
    while (done < frames) {
        if (stop.IsSet()) {
            // Dropping the queue makes a stopped sound fall silent at once instead of playing out
            // up to the half second already buffered.
            snd_pcm_drop(pcm_->get());
            return false;
        }
        snd_pcm_sframes_t n = snd_pcm_writei(pcm_->get(), data + done * frameBytes, frames - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n == -EAGAIN || n == 0) {
            // Only a set stop ends the write here; otherwise the loop tries the write again.
            if (!pcm_->WaitReady(stop) && stop.IsSet()) {
                snd_pcm_drop(pcm_->get());
                return false;
            }
        } else if (!pcm_->Recover(n)) {
            return false;
        }
    }
    return true;
}

void AlsaWaveOut::Drain(Event& stop) {
    // Non-blocking drain: wait until the queue is empty, dropping it if stopped meanwhile.
    while (!stop.IsSet()) {
        snd_pcm_sframes_t delay = 0;
        // A failing delay query or an empty queue ends the drain without dropping anything.
        if (snd_pcm_delay(pcm_->get(), &delay) < 0 || delay <= 0) return;
        // Checking every 20 ms keeps the stop responsive while the queue plays out.
        if (stop.Wait(20)) break;
    }
    snd_pcm_drop(pcm_->get());
}

}  // namespace plat

namespace plat {

std::vector<std::string> ListAlsaCaptureCards() {
    InstallQuietErrorHandler();
    std::vector<std::string> names;
    // snd_card_next starts from -1 and returns -1 after the last card.
    for (int card = -1; snd_card_next(&card) == 0 && card >= 0;) {
        snd_ctl_t* ctl = nullptr;
        if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
        bool records = false;
        snd_pcm_info_t* info = nullptr;
        snd_pcm_info_alloca(&info);
        // Stops at the first device that answers for capture on subdevice 0, since one is enough
        // to list the card.
        for (int device = -1; !records && snd_ctl_pcm_next_device(ctl, &device) == 0 && device >= 0;) {
            snd_pcm_info_set_device(info, static_cast<unsigned>(device));
            snd_pcm_info_set_subdevice(info, 0);
            snd_pcm_info_set_stream(info, SND_PCM_STREAM_CAPTURE);
            records = snd_ctl_pcm_info(ctl, info) == 0;
        }
        snd_ctl_card_info_t* cardInfo = nullptr;
        snd_ctl_card_info_alloca(&cardInfo);
        // A card whose info cannot be read is left out, even when it can record.
        if (records && snd_ctl_card_info(ctl, cardInfo) == 0) names.push_back(snd_ctl_card_info_get_name(cardInfo));
        snd_ctl_close(ctl);
    }
    return names;
}

}  // namespace plat
