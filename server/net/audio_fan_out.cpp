/*
 * Keeps one PCM source open while any listener is subscribed, copies each batch it records into
 * every listener's own buffer, and codes whole GSM blocks per listener on request. Subscribe opens
 * the source through the opener and Unsubscribe closes it once no listener is left. TakeGsm and
 * Discard both gather first, so each sees everything recorded up to that call.
 */
#include "server/net/audio_fan_out.h"

#include <algorithm>

#include "platform/audio/gsm_codec.h"
#include "server/capture/audio_codec.h"
#include "server/capture/wave_in_capture.h"

namespace {

class WaveInSource : public IPcmSource {
public:
    WaveInSource() { capture_.Open(0, CAudioCodec().SourceFormat()); }
    void Take(const std::function<void(const uint8_t*, size_t)>& use) override { capture_.TakeAndReset(use); }

private:
    CWaveInCapture capture_;
};

}  // namespace

CAudioFanOut::CAudioFanOut(Opener opener) : opener_(std::move(opener)) {
    // An empty opener falls back to wave-in device 0 in the codec's source format.
    if (!opener_) opener_ = [] { return std::make_unique<WaveInSource>(); };
}

CAudioFanOut::~CAudioFanOut() = default;

int CAudioFanOut::Subscribe() {
    if (!source_) source_ = opener_();
    const int id = nextId_++;
    // Inserts an empty buffer, so the new listener hears only sound gathered from now on.
    pending_[id];
    return id;
}

void CAudioFanOut::Unsubscribe(int id) {
    pending_.erase(id);
    if (pending_.empty()) source_.reset();
}

void CAudioFanOut::Gather() {
    if (!source_) return;
    source_->Take([this](const uint8_t* data, size_t bytes) {
        // A batch larger than the cap keeps only its newest kMaxPendingBytes bytes.
        if (bytes > kMaxPendingBytes) {
            data += bytes - kMaxPendingBytes;
            bytes = kMaxPendingBytes;
        }
        for (auto& [id, buffer] : pending_) {
            // A buffer that would overflow is emptied before the append; at 1048000 bytes with
            // 1000 new ones, it is left holding just those 1000.
            if (buffer.size() + bytes > kMaxPendingBytes) buffer.clear();
            buffer.insert(buffer.end(), data, data + bytes);
        }
    });
}

size_t CAudioFanOut::TakeGsm(int id, CAudioCodec& codec, uint8_t* out, size_t capacity) {
    Gather();
    auto it = pending_.find(id);
    if (it == pending_.end()) return 0;
    std::vector<uint8_t>& pcm = it->second;
    // Capped both by the whole PCM blocks held and by the GSM blocks that fit in `capacity`.
    const size_t blocks = std::min(pcm.size() / plat::kGsmPcmBlockBytes, capacity / plat::kGsmBlockBytes);
    if (blocks == 0) return 0;
    const size_t pcmBytes = blocks * plat::kGsmPcmBlockBytes;
    int produced = 0;
    if (!codec.Convert(pcm.data(), static_cast<int>(pcmBytes), out, &produced) || produced <= 0) return 0;
    // Only what was coded leaves; the part block waits for more sound.
    pcm.erase(pcm.begin(), pcm.begin() + static_cast<std::ptrdiff_t>(pcmBytes));
    return static_cast<size_t>(produced);
}

void CAudioFanOut::Discard(int id) {
    Gather();
    auto it = pending_.find(id);
    if (it != pending_.end()) it->second.clear();
}

size_t CAudioFanOut::PendingBytes(int id) const {
    auto it = pending_.find(id);
    return it == pending_.end() ? 0 : it->second.size();
}
