#pragma once
// Plays the decoded sound of one channel: blocks are queued by the UI thread and played one
// after another, each on a freshly opened output, by the player's own worker thread. The UI
// thread never waits on the sound device.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/wave_device.h"
#include "platform/audio/wave_format.h"
#include "platform/base/event.h"

namespace okarin {

class CWavePlayer {
public:
    using OutputMaker = std::function<std::unique_ptr<plat::WaveOut>(const plat::WaveFormat&)>;

    // `maker` opens the output of each block; empty: the platform's sound output (ALSA, or
    // its silent stand-in).
    explicit CWavePlayer(OutputMaker maker = {});
    ~CWavePlayer();
    CWavePlayer(const CWavePlayer&) = delete;
    CWavePlayer& operator=(const CWavePlayer&) = delete;

    // Queues a copy of `bytes` of sound for the first output device; the name is not
    // compared. False when nothing was queued.
    bool Play(const uint8_t* pcm, size_t bytes, const std::string& deviceName, const plat::WaveFormat& format);
    // `format` null: 8-bit PCM mono at 8,000 samples per second.
    bool Enqueue(const uint8_t* pcm, size_t bytes, int device, const plat::WaveFormat* format);
    // Ends the block playing now, drops the queue and joins the worker. True once it has
    // ended (always, since it is joined); later calls do nothing.
    bool Stop();
    size_t Queued() const;

private:
    struct Block {
        std::vector<uint8_t> data;
        plat::WaveFormat format;
    };
    void ThreadProc();
    void PlayBuffer(const Block& block);

    OutputMaker maker_;
    plat::Event quit_{true, false};
    plat::Event newBuffer_{true, false};
    mutable std::mutex lock_;
    std::deque<Block> queue_;
    std::thread worker_;
};

}  // namespace okarin
