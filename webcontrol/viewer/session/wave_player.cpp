#include "wave_player.h"

namespace okarin {

CWavePlayer::CWavePlayer(OutputMaker maker) : maker_(std::move(maker)) {
    if (!maker_) maker_ = [](const plat::WaveFormat& format) { return plat::OpenWaveOut(format); };
    worker_ = std::thread([this] { ThreadProc(); });
}

CWavePlayer::~CWavePlayer() { Stop(); }

bool CWavePlayer::Play(const uint8_t* pcm, size_t bytes, const std::string& /*deviceName*/,
                       const plat::WaveFormat& format) {
    return Enqueue(pcm, bytes, 0, &format);
}

bool CWavePlayer::Enqueue(const uint8_t* pcm, size_t bytes, int device, const plat::WaveFormat* format) {
    // One output device (the platform's default, or its silent stand-in), and the mapper -1.
    if (device != 0 && device != -1) return false;
    if (pcm == nullptr || bytes == 0 || quit_.IsSet()) return false;
    Block block;
    block.format = format ? *format : plat::PcmFormat(8000, 1, 8);
    block.data.assign(pcm, pcm + bytes);
    std::lock_guard<std::mutex> hold(lock_);
    queue_.push_back(std::move(block));
    newBuffer_.Set();
    return true;
}

size_t CWavePlayer::Queued() const {
    std::lock_guard<std::mutex> hold(lock_);
    return queue_.size();
}

bool CWavePlayer::Stop() {
    quit_.Set();
    if (worker_.joinable()) worker_.join();
    std::lock_guard<std::mutex> hold(lock_);
    queue_.clear();
    return true;
}

void CWavePlayer::ThreadProc() {
    for (;;) {
        if (plat::Event::WaitAny({&quit_, &newBuffer_}, plat::kInfinite) != 1) return;
        Block block;
        {
            std::lock_guard<std::mutex> hold(lock_);
            if (queue_.empty()) {
                newBuffer_.Reset();
                continue;
            }
            block = std::move(queue_.front());
            queue_.pop_front();
            // Reset under the lock, so a block queued meanwhile sets it again after this.
            if (queue_.empty()) newBuffer_.Reset();
        }
        PlayBuffer(block);
    }
}

void CWavePlayer::PlayBuffer(const Block& block) {
    std::unique_ptr<plat::WaveOut> out = maker_(block.format);
    if (!out) return;  // the block is dropped, as a device that does not open drops it
    // Both calls return at once when the quit event is set, so Stop never waits on a device.
    if (out->Write(block.data.data(), block.data.size(), quit_)) out->Drain(quit_);
}

}  // namespace okarin
